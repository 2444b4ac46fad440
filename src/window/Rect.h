#pragma once

#include <cstdint>

namespace Window {

// A rectangle in pixels of the client area of the framework window that shows it.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Left and top edges inclusive, right and bottom exclusive.
    bool contains(int32_t px, int32_t py) const { return px >= x && px < x + width && py >= y && py < y + height; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Window
