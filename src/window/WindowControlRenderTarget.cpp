/*
 * Binds a control to its panel's render target and gives it a paint scope and hover tracking. The
 * paint scope limits drawing to the control's visible part, while drawing coordinates stay
 * relative to the full rectangle.
 */
#include "window/WindowControlRenderTarget.h"

#include "window/WindowClient.h"
#include "window/WindowControlContainer.h"
#include "window/WindowMouseService.h"

namespace Window {

WindowControlRenderTarget::WindowControlRenderTarget(WindowControlContainer& container, int32_t layoutX,
                                                     int32_t layoutY, int32_t layoutWidth, int32_t layoutHeight)
    : WindowControl(container, layoutX, layoutY, layoutWidth, layoutHeight),
      WindowDrawTarget(container.client->getRenderTarget())
{
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControl& parent, int32_t layoutX, int32_t layoutY,
                                                     int32_t layoutWidth, int32_t layoutHeight)
    : WindowControl(parent, layoutX, layoutY, layoutWidth, layoutHeight),
      WindowDrawTarget(parent.container->client->getRenderTarget())
{
}

WindowControlRenderTarget::PaintScope::PaintScope(WindowControlRenderTarget& control)
    : scope_(control, control.clippedRect.x, control.clippedRect.y, control.clippedRect.x + control.clippedRect.width,
             control.clippedRect.y + control.clippedRect.height, true)
{
    // Qualified because the control also has the mouse side's origin. A control scrolled partly
    // out, with rect.y -20 and clippedRect.y 0, draws with origin y -20, so its top rows stay
    // hidden.
    control.Media::RenderTarget::origin = {control.rect.x, control.rect.y};
}

void WindowControlRenderTarget::trackMouseLeave() const
{
    // Only the hovered control re-arms tracking, so a control that is not hovered never requests
    // the leave and hover notices.
    if (mouseService->getHover().getHovered() != this) {
        return;
    }
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, hwnd, HOVER_DEFAULT};
    ::TrackMouseEvent(&track);
}

} // namespace Window
