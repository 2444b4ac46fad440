#pragma once

#include "window/WindowControlRenderTarget.h"

#include <functional>
#include <string>

namespace Resource {
class TextFormat;
}

namespace Control {

// A text with a clear mark at its right end that shows while the pointer is over the text.
class TextClearButtonControl : public Window::WindowControlRenderTarget {
public:
    TextClearButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);

    void procMouseMove(int x, int y) override;
    void procLeftButtonDown(int x, int y) override;
    void procMouseEnter() override;
    void procMouseLeave() override;
    void procHover() override;
    void procPaint() override;

    Resource::TextFormat* textFormat;
    std::wstring text;
    bool clearShown = false;
    bool overClear = false;
    std::function<void()> hoverCallback;
    // Without it the mark never shows.
    std::function<void()> clearCallback;
    std::function<bool()> showPredicate;
    std::function<ID2D1SolidColorBrush*()> backgroundProvider;
};

} // namespace Control
