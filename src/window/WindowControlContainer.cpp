/*
 * Keeps the controls of one rectangle and runs their layout and paint passes. Painting uses the
 * rectangles computed by the most recent updateLayout.
 */
#include "window/WindowControlContainer.h"

#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/WindowRenderTarget.h"

namespace Window {

WindowControlContainer::WindowControlContainer(WindowClient& panel)
    : client(&panel), depth(200), clipRect(&panel.rect), sourceRect(&panel.rect)
{
}

WindowControlContainer::WindowControlContainer(WindowControl& owner)
    : client(owner.container->client), depth(owner.depth + 1), clipRect(&owner.clippedRect), sourceRect(&owner.rect)
{
}

void WindowControlContainer::updateLayout()
{
    area = *sourceRect;
    // Subtracting the offsets scrolls every control: offsetY 30 puts a control with layoutY 0
    // thirty pixels above the owner's top.
    area.x -= offsetX;
    area.y -= offsetY;
    // A control may add or remove controls from its move handler; indexes stay valid.
    for (size_t i = 0; i < controls.size(); ++i) {
        WindowControl* control = controls[i];
        control->procPlacement();
        control->procMove();
    }
}

void WindowControlContainer::paintPanel()
{
    if (client->isHidden() || client->rect.width <= 0 || client->rect.height <= 0) {
        return;
    }
    // One draw scope wraps all children, so the window's begin and end enclose the whole panel.
    const WindowRenderTarget::DrawScope scope(client->getRenderTarget());
    for (WindowControl* child : controls) {
        child->procPaint();
    }
}

} // namespace Window
