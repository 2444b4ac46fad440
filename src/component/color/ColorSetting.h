#pragma once

#include <array>

namespace Component {

// The two colours of the colour setting window: the colour being edited and the previous one,
// which the window's preview swatch offers to return to. The window keeps its colours here and
// re-reads them when an edit scope asks for a colour window refresh. UI thread.
struct ColorSetting {
    // Red, green, blue, alpha.
    using Color = std::array<float, 4>;

    // Puts both colours back at once, as undo and redo do.
    void setColors(const Color& newCurrent, const Color& newPrevious)
    {
        current = newCurrent;
        previous = newPrevious;
    }

    Color current{0.0f, 0.0f, 0.0f, 1.0f};
    Color previous{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Component
