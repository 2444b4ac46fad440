#pragma once

#include "component/item/EffectItemBaseControl.h"
#include "control/ButtonControl.h"
#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "effect/item/EffectItemButton.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemSelect.h"

namespace Component {

// The drop-down controls take a choice of the shared list box through this part.
template <class T> class EffectItemSelectBase {
public:
    virtual ~EffectItemSelectBase() = default;
    virtual void selectValue(int value) = 0;
};

// A check box and the item's name; a press anywhere on the row toggles it.
class EffectItemCheckControl : public EffectItemControl<Effect::EffectItemCheck> {
public:
    EffectItemCheckControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item);

    void updateValue() override;

    Control::CheckButtonControl check;
    Control::TextControl caption;
};

// A toggle button captioned with the item's name, on its share of the row.
class EffectItemCheckButtonControl : public EffectItemControl<Effect::EffectItemCheckButton> {
public:
    EffectItemCheckButtonControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                                 Effect::EffectItem& item);

    void updateValue() override;

    Control::CheckTextButtonControl button;
};

// The item's name and a value button that opens the shared drop-down list of the choices.
class EffectItemSelectControl : public EffectItemControl<Effect::EffectItemSelect>,
                                public EffectItemSelectBase<Effect::EffectItemSelect> {
public:
    EffectItemSelectControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);
    ~EffectItemSelectControl() override;

    void updateValue() override;
    void selectValue(int value) override;
    void showList();

    Control::TextControl caption;
    Control::TextButtonWheelControl valueButton;
};

// One button showing the current choice; a click opens a popup menu of the choices.
class EffectItemSelectButtonControl : public EffectItemControl<Effect::EffectItemSelectButton> {
public:
    EffectItemSelectButtonControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                                  Effect::EffectItem& item);

    void updateValue() override;
    void selectValue(int value);
    void showMenu();

    Control::TextButtonControl button;
};

// A push button that runs the item's action with this control.
class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
public:
    EffectItemButtonControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);

    void onClick();

    Control::TextButtonControl button;
};

// The name of a choice, translated; a value the list lost shows empty.
std::wstring choiceName(const Effect::EffectItemSelect& item, int value);
// A text of the effects, translated through the language file's "Effect" section.
std::wstring translateEffectText(const std::wstring& text);
// The item's name, translated through the language file's "Effect" section.
std::wstring itemCaption(const Effect::EffectItem& item);

// Hands the makers of the item controls to the effect items (Effect::EffectItem::createControl).
void installItemControlMakers();

} // namespace Component
