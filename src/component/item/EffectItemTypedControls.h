#pragma once

#include "component/item/EffectItemBaseControl.h"
#include "control/EditControl.h"
#include "control/EditScrollBarControl.h"
#include "control/SliderInputControl.h"
#include "control/SmallControls.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemText.h"

#include <functional>

namespace Component {

// An editor that tells its owner when it loses the focus: that ends a typing session.
class SessionEditControl : public Control::EditControl {
public:
    using EditControl::EditControl;

    void procKillFocus(Window::WindowMouse* cause) override;

    std::function<void()> focusLostCallback;
};

// Typing into an item of the focused object: the first change of a session opens the undo group
// and takes the effect's before-state, every change is written at once, and the session ends as
// one undo step when the editor loses the focus or the control goes.
class TypingSession {
public:
    TypingSession() = default;
    TypingSession(const TypingSession&) = delete;
    TypingSession& operator=(const TypingSession&) = delete;
    ~TypingSession();

    void begin(const std::shared_ptr<Effect::EffectBase>& effect);
    void end();
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
};

// The item's name and a one-line editor.
class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
public:
    EffectItemStringControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);

    void updateValue() override;
    void applyText();

    Control::TextControl caption;
    SessionEditControl edit;
    TypingSession session;
};

// A multi-line editor four rows high with its scroll bar; the name shows as a tooltip. The undo
// keys act on this item's own typing.
class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
public:
    EffectItemTextControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);

    void procPaint() override;
    void updateValue() override;
    void applyText();
    bool procKey(int key);
    void showNameTip();

    SessionEditControl edit;
    Control::EditScrollBarControl scrollBar;
    TypingSession session;
};

// The item's name and a slider of whole numbers; a drag is one undo step.
class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
public:
    EffectItemIntegerControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                             Effect::EffectItem& item);
    ~EffectItemIntegerControl() override;

    void updateValue() override;

    Control::TextControl caption;
    Control::SliderInputControl slider;

protected:
    virtual void beginEdit();
    virtual void applyValue(int value);
    void endEdit();

    bool editing_ = false;
};

// The number of layers an effect reaches below its own: the timeline's bands follow every change.
class EffectItemLayerRangeControl : public EffectItemIntegerControl {
public:
    EffectItemLayerRangeControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item);

protected:
    void beginEdit() override;
    void applyValue(int value) override;
};

} // namespace Component
