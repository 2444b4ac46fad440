#pragma once

#include "control/ButtonControl.h"
#include "control/ThumbMouse.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Resource {
class TextFormat;
}

namespace Control {

// A text button with a second clickable part: a bitmap in a square at its right end.
class TextIconButtonControl : public ButtonControl {
public:
    // At 0, 0 with the width and the parent's full height; the icon part shows once a bitmap is set.
    TextIconButtonControl(Window::WindowControl& parent, int32_t width, std::wstring caption);

    void procPaint() override;
    void procMove() override;

    // Hit before the button over the icon square.
    class IconControl : public ThumbMouse {
    public:
        explicit IconControl(TextIconButtonControl& owner);

        void procLeftButtonDown(int x, int y) override;
        void procHover() override;

    private:
        TextIconButtonControl& owner_;
    };

    Resource::TextFormat* textFormat;
    std::wstring caption;
    std::wstring iconToolTipText;
    // Relay out after setting it.
    std::optional<Bitmap> iconBitmap;
    std::function<void(ButtonControl&)> iconClickCallback;
    IconControl iconPart{*this};
};

} // namespace Control
