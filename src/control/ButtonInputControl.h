#pragma once

#include "control/ButtonControl.h"
#include "control/TypingFieldEdit.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Control {

// A value shown as a button that turns into an editor when clicked. A pattern decides which typed
// texts are taken and which part of them becomes the value.
class ButtonInputControl : public Window::WindowControlRenderTarget {
public:
    // At x with the width and the parent's full height.
    ButtonInputControl(Window::WindowControl& parent, int32_t x, int32_t width);

    void procPaint() override;
    void procMove() override;

    // Named at the call: {.copyToField = true}.
    struct SetTextOptions {
        // The edit field shows the value too, caret at its end.
        bool copyToField = false;
        // The change callback hears of it.
        bool notify = false;
    };
    // A text matching the pattern as a whole gives its first group (empty without one); any other
    // text gives the default text. Without a pattern the text is taken as it is. Always true.
    bool setText(const std::wstring& typed, SetTextOptions options);
    void setEditFocus(bool gain);

    std::wstring text;
    std::wstring defaultText;
    // Shown on the button while the value is empty.
    std::wstring placeholderText;
    bool editing = false;
    // An ECMAScript pattern, owned by the caller.
    const wchar_t* acceptPattern = nullptr;
    std::function<void(ButtonInputControl&)> changeCallback;
    std::function<void(ButtonInputControl&)> beginCallback;
    std::function<void(ButtonInputControl&)> endCallback;

    // Clicking it starts typing at once, without a click callback.
    class Button : public ButtonControl {
    public:
        Button(ButtonInputControl& owner, Window::WindowControlContainer& container);

        void procLeftButtonDown(int x, int y) override;
        void procPaint() override;

    private:
        ButtonInputControl& owner_;
    };

    // The typing field: Enter and Escape end the typing.
    class Edit : public TypingFieldEdit<ButtonInputControl> {
    public:
        using TypingFieldEdit::TypingFieldEdit;

        void procKillFocus(Window::WindowMouse* cause) override;
        void setFocus(bool gain) override;
    };

    Window::WindowControlContainer children{*this};
    Button button{*this, children};
    Edit edit{*this, children};

private:
    // After every edit in the field.
    void filterInput();
    bool accepts(const std::wstring& typed) const;
};

} // namespace Control
