#include "component/color/ColorSettingUndoUpdate.h"

#include "edit/UpdateSection.h"
#include "undo/UndoItem.h"
#include "undo/UndoService.h"

namespace Component {

namespace {

bool differs(const ColorSetting::Color& a, const ColorSetting::Color& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        // Written as "not equal" so that a NaN on either side counts as a difference.
        if (!(a[i] == b[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

void ColorSettingUndoUpdate::capture(const ColorSetting& setting)
{
    current = setting.current;
    previous = setting.previous;
}

void ColorSettingUndoUpdate::restore(const std::shared_ptr<ColorSetting>& setting, Edit::UpdateSection& section) const
{
    setting->setColors(current, previous);
    section.effectStatesChanged = true;
    section.colorWindowRefresh = true;
}

bool ColorSettingUndoUpdate::isChanged(ColorSettingUndoUpdate& before, ColorSettingUndoUpdate& after)
{
    return differs(before.current, after.current) || differs(before.previous, after.previous);
}

} // namespace Component

namespace Undo {

// Defined beside its snapshot: the undo service knows the colour window only by name.
void UndoService::pushColorSettingUpdate(const std::shared_ptr<Component::ColorSetting>& setting)
{
    auto item = std::make_unique<UndoItemTemplate<Component::ColorSetting, Component::ColorSettingUndoUpdate>>(setting);
    item->captureBefore();
    pushItem(std::move(item));
}

} // namespace Undo
