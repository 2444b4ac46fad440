#pragma once

#include "control/EditControl.h"
#include "control/SmallControls.h"
#include "effect/SettingPanel.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Edit {
class EditService;
class Object;
class UpdateSection;
} // namespace Edit
namespace Undo {
class UndoService;
}
namespace Control {
class SliderInputControl;
}
namespace Effect {
class EffectBase;
class EffectItem;
class EffectItemCheck;
class EffectItemSelect;
} // namespace Effect

namespace Component {

class SettingComponent;

// The control of one effect item in an effect panel of the object setting window: a row (or a
// share of one, by startRatio and endRatio) with its own container of child controls inside
// `layout`, an optional row click with hover highlight, and the refreshes the window calls.
// The panel owns the effect pointer and outlives its controls. The effects adjust a control
// through its Effect::ItemControl side while their panel is built. UI thread only.
class EffectItemBaseControl : public Window::WindowControlRenderTarget, public Effect::ItemControl {
public:
    // effect: the panel's own shared pointer to the effect, never copied.
    EffectItemBaseControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                          int32_t rowHeight);
    ~EffectItemBaseControl() override;

    void procLeftButtonDown(int x, int y) override;
    void procMouseEnter() override;
    void procMouseLeave() override;
    void procHover() override;
    void procPaint() override;
    void procMove() override;
    void procPlacement() override;

    virtual Effect::EffectItem* getItem() { return nullptr; }
    // A file chosen for the item; only file controls take one.
    virtual void updateFile(const std::wstring& path);
    // The window's current section changed.
    virtual void updateSection() {}
    // Shows the item's current value again.
    virtual void updateValue() {}

    // Paints the row with its background whether hovered or not.
    void paintRow();
    // Resting the mouse on the row makes the effect show its tooltip (item event 100).
    bool setItemEventHook() override;
    // Only number controls convert and only file controls take a button; the others refuse.
    bool setValueConversion(Conversion, Conversion, double) override { return false; }
    bool addExtraButton(const std::wstring&, std::function<void()>) override { return false; }

    // The Tab order of the text inputs of the panel being built: the panel starts a new one
    // before and after its controls, and each control's editors join it as they are made.
    static void startFocusGroup();
    static void joinFocusGroup(Control::EditFocusGroup& member);

    // Writes into the edited item and into the matching items of the other selected objects,
    // inside the caller's edit scope, with one undo group (see EffectItemControl::applyValue).
    void applyToSelected(Edit::UpdateSection& section, Effect::EffectItem& edited,
                         const std::function<bool(Effect::EffectItem&)>& sameClass,
                         const std::function<void(Effect::EffectItem&)>& write);

    std::shared_ptr<Effect::EffectBase>* effect;
    SettingComponent* setting;
    int32_t headerWidth;
    int32_t marginWidth;
    float startRatio = 0.0f;
    float endRatio = 1.0f;
    std::function<void()> rowAction;
    std::function<void()> hoverHook;

    Window::WindowControlContainer children{*this};
    Control::LayoutControl layout;

protected:
    // Fills the row background by the panels' rule into a draw scope that is already open.
    void drawRowBackground();
};

// The services the setting window's controls and commands edit through; start-up builds them
// before the window.
Edit::EditService& editService();
Undo::UndoService& undoService();
// A scope whose change rebuilds the panels (movement, chain edits): the time-curve, colour and
// text windows refresh, the object's content changed, and the scope's undo group opens.
void requestPanelRebuild(Edit::UpdateSection& section, const std::shared_ptr<Edit::Object>& object);

// The window's slider options: "SliderCursorHidden" hides the value's position marker,
// "SlideMouseHidden" the pointer while sliding, "SliderButtonHidden" the step buttons. Without a
// window the slider keeps its own defaults.
void applySliderOptions(Control::SliderInputControl& slider, const SettingComponent* setting);

// After a control wrote the item of the focused object inside the scope: tells the effect, when
// the item asks for change notices.
void notifyItemChanged(Effect::EffectBase& effect, Edit::UpdateSection& section,
                       const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& shared,
                       Effect::EffectItem& item);

// The values the item controls write, one overload per item class; a choice missing from the
// item's own list becomes the list's smallest value.
void writeItemValue(Effect::EffectItemCheck& item, bool value);
void writeItemValue(Effect::EffectItemSelect& item, int value);

// The control of an item of class T.
template <class T> class EffectItemControl : public EffectItemBaseControl {
public:
    EffectItemControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                      Effect::EffectItem& edited, int32_t rowHeight)
        : EffectItemBaseControl(parent, effect, rowHeight), item(&dynamic_cast<T&>(edited))
    {
    }

    Effect::EffectItem* getItem() override { return item; }

    // The value goes into the edited item and into each matching item of the other selected
    // objects by writeItemValue (one overload per item class).
    template <class V> void applyValue(const V& value, Edit::UpdateSection& section)
    {
        applyToSelected(
            section, *item, [](Effect::EffectItem& other) { return dynamic_cast<T*>(&other) != nullptr; },
            [&value](Effect::EffectItem& target) { writeItemValue(static_cast<T&>(target), value); });
    }

    T* item;
};

} // namespace Component
