/*
 * Snapshots the colour setting window's two colours for undo. pushColorSettingUpdate builds an
 * undo item over the shared setting, takes the before snapshot at once and hands the item to the
 * undo service. restore writes a snapshot back and flags the edit scope so that effect states and
 * the colour window refresh.
 */
#include "component/color/ColorSettingUndoUpdate.h"

#include "edit/UpdateSection.h"
#include "undo/UndoItem.h"
#include "undo/UndoService.h"

namespace Component {

namespace {

// Compares all four components, red through alpha; one differing component makes the whole colour
// differ.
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
    // Both flags are set because the effect states take the restored colour and the colour window
    // re-reads its colours from the setting.
    section.effectStatesChanged = true;
    section.colorWindowRefresh = true;
}

bool ColorSettingUndoUpdate::isChanged(ColorSettingUndoUpdate& before, ColorSettingUndoUpdate& after)
{
    return differs(before.current, after.current) || differs(before.previous, after.previous);
}

void pushColorSettingUpdate(Undo::UndoService& undo, const std::shared_ptr<ColorSetting>& setting)
{
    auto item = std::make_unique<Undo::UndoItemTemplate<ColorSetting, ColorSettingUndoUpdate>>(setting);
    item->captureBefore();
    undo.pushItem(std::move(item));
}

} // namespace Component
