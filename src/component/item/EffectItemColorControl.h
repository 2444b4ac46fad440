#pragma once

#include "component/item/EffectItemBaseControl.h"
#include "control/ButtonInputControl.h"
#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "control/TextIconButtonControl.h"
#include "effect/item/EffectItemColor.h"
#include "media/Color.h"

#include <optional>

namespace Component {

// A colour item: the name on a button (preset colours; its icon opens the colour window), the
// colour as six hex digits to type, a screen pick, a swatch and the colour in decimal. Changes go
// to the matching items of the other selected objects too; typing is one undo step per session.
class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
public:
    EffectItemColorControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item);
    ~EffectItemColorControl() override;

    void procPickColor(const uint8_t* rgb) override;
    void updateValue() override;

    void showPresetMenu();
    void openColorWindow();
    void applyText(const std::wstring& text);
    void beginEdit();
    void endEdit();
    // Nothing changes until a colour arrives: a cancelled pick leaves the item as it was.
    void startPick();
    void applyPickedColor(const std::optional<Media::RGB8>& color);
    void paintSwatch(Control::RectControl& swatch);

    bool picking = false;
    Control::TextIconButtonControl caption;
    Control::ButtonInputControl input;
    Control::BitmapButtonControl pickButton;
    Control::RectControl swatch;
    Control::TextControl infoText;

private:
    bool editing_ = false;
};

} // namespace Component
