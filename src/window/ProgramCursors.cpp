/*
 * Draws cursor shapes into a 32 by 32 grid of ink pixels and turns the grid into a monochrome
 * Win32 cursor. Each make function fills a fresh CursorShape with lines and triangles placed
 * around the hot spot. create then derives a one-pixel outline around the ink and packs ink and
 * outline into the AND and XOR planes. set drops pixels outside the grid and at reads them as
 * blank, so shapes may overhang the edge without harm.
 */
#include "window/ProgramCursors.h"

#include "system/Exception.h"

#include <array>
#include <cstdint>

namespace Window {

namespace {

constexpr int size = 32;
constexpr int hotX = 16;
constexpr int hotY = 9;

class CursorShape {
public:
    void set(int x, int y)
    {
        if (x >= 0 && x < size && y >= 0 && y < size) {
            ink_[y * size + x] = true;
        }
    }
    void horizontalLine(int x0, int x1, int y)
    {
        for (int x = x0; x <= x1; ++x) {
            set(x, y);
        }
    }
    void verticalLine(int x, int y0, int y1)
    {
        for (int y = y0; y <= y1; ++y) {
            set(x, y);
        }
    }
    // A filled triangle with its tip at (tipX, tipY), growing by one pixel per step for length
    // steps in the direction (dx, dy).
    void triangle(int tipX, int tipY, int dx, int dy, int length)
    {
        // For dx 1 and length 6 from tip (5, 9), step 0 sets only (5, 9) and step 5 sets column 10
        // from row 4 to row 14. The triangle therefore points toward its tip.
        for (int step = 0; step < length; ++step) {
            if (dx != 0) {
                verticalLine(tipX + dx * step, tipY - step, tipY + step);
            } else {
                horizontalLine(tipX - step, tipX + step, tipY + dy * step);
            }
        }
    }

    HCURSOR create() const
    {
        // Rows of 32 bits, most significant bit first. AND 1 leaves the screen, XOR 1 is white.
        std::array<uint8_t, size * size / 8> andPlane;
        std::array<uint8_t, size * size / 8> xorPlane{};
        andPlane.fill(0xFF);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool ink = at(x, y);
                // An outline pixel is a blank pixel with ink on one of its four sides. at treats
                // everything past the grid edge as blank, so ink on a border row gets no outline
                // beyond it.
                const bool outline = !ink && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1));
                // Each row is 32 bits, or four bytes. Pixel (9, 2) lands in byte 2 * 32 / 8 + 9 /
                // 8 = 9, under mask 0x80 >> 1 = 0x40.
                const int index = y * size / 8 + x / 8;
                const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
                // Ink clears AND and leaves XOR 0, which gives black. Outline clears AND and sets
                // XOR, which gives white. Every other pixel keeps AND 1 and XOR 0 and shows the
                // screen.
                if (ink || outline) {
                    andPlane[index] &= static_cast<uint8_t>(~bit);
                }
                if (outline) {
                    xorPlane[index] |= bit;
                }
            }
        }
        const HCURSOR cursor =
            ::CreateCursor(::GetModuleHandleW(nullptr), hotX, hotY, size, size, andPlane.data(), xorPlane.data());
        // A failed creation throws with the last system error instead of returning a null handle.
        if (!cursor) {
            throw System::Exception::fromLastError("CreateCursor", "Window::ProgramCursors::create");
        }
        return cursor;
    }

private:
    bool at(int x, int y) const { return x >= 0 && x < size && y >= 0 && y < size && ink_[y * size + x]; }

    std::array<bool, size * size> ink_{};
};

} // namespace

HCURSOR makeSlideHorizontalCursor()
{
    CursorShape shape;
    // The two bars stand at columns 15 and 17 from row 3 to row 15, with the hot spot column 16
    // left blank between them.
    shape.verticalLine(hotX - 1, hotY - 6, hotY + 6);
    shape.verticalLine(hotX + 1, hotY - 6, hotY + 6);
    // The tips sit at columns 5 and 27 and widen toward the bars over 6 columns: the left triangle
    // spans columns 5 to 10 and the right one spans 22 to 27.
    shape.triangle(hotX - 11, hotY, 1, 0, 6);
    shape.triangle(hotX + 11, hotY, -1, 0, 6);
    return shape.create();
}

HCURSOR makeSlideVerticalCursor()
{
    CursorShape shape;
    shape.horizontalLine(hotX - 6, hotX + 6, hotY);
    // The upper tip is at row 1 and grows down to row 5, and the lower tip is at row 17 and grows
    // up to row 13. The bar lies between them on row 9.
    shape.triangle(hotX, hotY - 8, 0, 1, 5);
    shape.triangle(hotX, hotY + 8, 0, -1, 5);
    return shape.create();
}

HCURSOR makePickColorCursor()
{
    CursorShape shape;
    // Four arms of five pixels each cover distances 3 to 7 from the hot spot, which leaves a gap
    // of two pixels on every side of it.
    shape.verticalLine(hotX, hotY - 7, hotY - 3);
    shape.verticalLine(hotX, hotY + 3, hotY + 7);
    shape.horizontalLine(hotX - 7, hotX - 3, hotY);
    shape.horizontalLine(hotX + 3, hotX + 7, hotY);
    return shape.create();
}

} // namespace Window
