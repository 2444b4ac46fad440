#pragma once

#include "window/WindowControl.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Resource {
class TextFormat;
}

namespace Control {

// A static text; it never takes the mouse.
class TextControl : public Window::WindowControlRenderTarget {
public:
    // alignment: 0 left, 1 centred, 2 left and cut with an ellipsis, anything else top left.
    TextControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height, std::wstring text,
                int alignment);
    TextControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height,
                std::wstring text, int alignment);

    void procPaint() override;

    std::wstring text;
    int alignment;
    Resource::TextFormat* textFormat;
    // Style brushes by entry, so that they follow the window's target.
    Brush textBrush = Brush::Text;
    std::optional<Brush> backgroundBrush;
    std::optional<Brush> frameBrush;
};

// The title row of a tool window, with an optional second text after the title; hidden in a
// floating window, whose caption shows the title. It never takes the mouse.
class TitleHeaderControl : public Window::WindowControlRenderTarget {
public:
    TitleHeaderControl(Window::WindowControlContainer& container, std::wstring title);

    void procPaint() override;
    void procPlacement() override;

    std::wstring title;
    std::wstring secondText;
};

// A rectangle filled with a brush and drawn further by a callback.
class RectControl : public Window::WindowControlRenderTarget {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procPaint() override;

    std::optional<Brush> fillBrush;
    // Runs inside the control's draw scope, the origin at its corner.
    std::function<void(RectControl&)> paintCallback;
};

// An invisible box placed by fractions of the area its layout values give; its children are
// placed inside it. The owner takes it out of the mouse service.
class LayoutControl : public Window::WindowControl {
public:
    using WindowControl::WindowControl;

    void procPaint() override {}
    void procPlacement() override;

    float leftRatio = 0.0f;
    float topRatio = 0.0f;
    float rightRatio = 1.0f;
    float bottomRatio = 1.0f;
};

} // namespace Control
