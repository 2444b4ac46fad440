#pragma once

#include "component/item/EffectItemBaseControl.h"
#include "control/SliderInputControl.h"
#include "control/SmallControls.h"
#include "control/TextIconButtonControl.h"
#include "effect/item/EffectItemNumber.h"

#include <functional>
#include <memory>
#include <optional>

namespace Edit {
class Object;
}
namespace Effect {
class EffectItemNumberGroup;
class MovementBase;
} // namespace Effect

namespace Component {

// A numeric track item: its caption button (the movement popup) and one slider for the key value
// nearest the cursor, or two for the section under it. A slider drag is one undo step across the
// same effects of every selected object.
class EffectItemNumberControl : public EffectItemControl<Effect::EffectItemNumber> {
public:
    EffectItemNumberControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);
    ~EffectItemNumberControl() override;

    void procMove() override;
    void updateSection() override;
    void updateValue() override;
    // Both sliders show the value in other units (an effect's frame numbers for seconds).
    bool setValueConversion(Conversion toDisplay, Conversion fromDisplay, double factor) override;

    // Two sliders: the whole section in mode 2, both values of a two-value item in mode 1.
    bool isPaired() const;
    // The key value the start slider shows for the window's section index.
    int getShownSection() const;
    // The width of each slider in the paired layout for a control width.
    static int pairedSliderWidth(int controlWidth, int marginWidth, int headerWidth);

    // The operation runs for the edited item and each matching item of the other selected
    // objects, inside the caller's scope.
    using EachOperation = std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)>;
    void applyEach(Edit::UpdateSection& section, const EachOperation& operation);

    void showMovementMenu();
    void updateMovement(const std::shared_ptr<Edit::Object>& object, const Effect::MovementBase& movement);
    void updateMovementFlag(const std::shared_ptr<Edit::Object>& object, const Effect::MovementBase& movement,
                            Effect::EffectItemNumber::Flag flag);
    void editMovementSettings();

    int valueCount = 0;
    int shownIndex = 0;
    Control::TextIconButtonControl captionButton;
    Control::LayoutControl sliderArea;
    Control::SliderInputControl startSlider;
    Control::SliderInputControl endSlider;

private:
    void beginEdit();
    void endEdit();
    // Key value k of the edited item and of the matching items (same movement and value count).
    void applyNumber(int k, double shown);
    // The item's place in its effect's item list, which the selected objects' effects share.
    std::optional<size_t> itemIndex() const;
    void initSlider(Control::SliderInputControl& slider, int offset);
    void setRanges();

    bool editing_ = false;
};

} // namespace Component
