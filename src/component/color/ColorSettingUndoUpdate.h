#pragma once

#include "component/color/ColorSetting.h"

#include <memory>

namespace Edit {
class UpdateSection;
}
namespace Undo {
class UndoService;
}

namespace Component {

// The undo snapshot of the colour setting window: both of its colours.
struct ColorSettingUndoUpdate {
    void capture(const ColorSetting& setting);
    void restore(const std::shared_ptr<ColorSetting>& setting, Edit::UpdateSection& section) const;
    // A NaN component never equals itself, so such a snapshot always counts as changed.
    static bool isChanged(ColorSettingUndoUpdate& before, ColorSettingUndoUpdate& after);

    ColorSetting::Color current{};
    ColorSetting::Color previous{};
};

// Records both colours of the colour setting window in the open undo group.
void pushColorSettingUpdate(Undo::UndoService& undo, const std::shared_ptr<ColorSetting>& setting);

} // namespace Component
