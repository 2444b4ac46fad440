/*
 * Takes the window's target, brushes and bitmaps, so this drawing side paints on that window's
 * surface.
 */
#include "window/WindowDrawTarget.h"

#include "window/WindowRenderTarget.h"

namespace Window {

WindowDrawTarget::WindowDrawTarget(WindowRenderTarget& window)
    : styleBrushes(&window.getStyleBrushes()), bitmaps(&window.getBitmaps())
{
    target = window.target;
    owner = &window;
}

} // namespace Window
