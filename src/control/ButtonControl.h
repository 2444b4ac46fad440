#pragma once

#include "window/WindowControlRenderTarget.h"

#include <dwrite.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Resource {
class TextFormat;
}

namespace Control {

// A drawn control that reacts to a click; the click fires when the button goes down. Its state
// colour comes from the framework's flags: disabled (not accepting the mouse), pressed, hovered.
class ButtonControl : public Window::WindowControlRenderTarget {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procLeftButtonDown(int x, int y) override;
    void procMouseEnter() override { procPaint(); }
    void procMouseLeave() override { procPaint(); }
    void procCaptureLost() override { procPaint(); }
    void procHover() override;

    // The body brush of the current state.
    ID2D1SolidColorBrush* bodyBrush();
    // "Text" when enabled, "TextDisable" when not.
    ID2D1SolidColorBrush* textBrush();

    std::function<void(ButtonControl&)> clickCallback;
    std::wstring toolTipText;

protected:
    // Keeps the capture until the release and repaints in the pressed colour.
    void takePress();
    // A 2-pixel "Border" outline over the whole control.
    void drawFrame();
};

// The state a body is drawn in.
struct BodyState {
    bool enabled = true;
    bool pressed = false;
    bool hovered = false;
};
// The body brush of a state, tested in this order: disabled, pressed, hovered, normal.
ID2D1SolidColorBrush* stateBodyBrush(Window::WindowDrawTarget& target, BodyState state);

// Shows the text as a tooltip below the cursor until the framework hides it.
void showToolTipAtCursor(const std::wstring& text);

// The size a text takes in a format, each side rounded up.
struct TextSize {
    int32_t width;
    int32_t height;
};
TextSize measureText(IDWriteTextFormat* format, const std::wstring& text);

// A button with a caption in the "Control" font.
class TextButtonControl : public ButtonControl {
public:
    // alignment: 0 centred, 1 left with a drop-down mark, 2 centred and cut with an ellipsis,
    // anything else top left.
    TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                      int alignment = 0);
    TextButtonControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height,
                      int alignment = 0);

    void procPaint() override;

    Resource::TextFormat* textFormat;
    std::wstring caption;
    int alignment;
};

// A text button whose wheel steps a value while the mouse is over it.
class TextButtonWheelControl : public TextButtonControl {
public:
    using TextButtonControl::TextButtonControl;

    void procMouseEnter() override;
    void procMouseLeave() override;
    void procMouseWheel(int x, int y, int delta) override;
    bool isWheelEnabled() override;

    // The raw delta: multiples of 120 per notch.
    std::function<void(TextButtonWheelControl&, int delta)> wheelCallback;
    std::function<bool(TextButtonWheelControl&)> wheelPredicate;
};

} // namespace Control
