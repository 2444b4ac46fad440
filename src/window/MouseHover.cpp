/*
 * Keeps the one WindowMouse object under the pointer and sets its hovered flag. It calls
 * procMouseEnter, procHover and procMouseLeave as the pointer enters, rests and leaves. Entering
 * asks Windows for leave and hover notices on the window.
 */
#include "window/MouseHover.h"

#include "window/ToolTips.h"
#include "window/WindowMouse.h"

namespace Window {

void MouseHover::enter(WindowMouse* object, HWND window)
{
    if (object == hovered_) {
        return;
    }
    // The old object leaves before the new one enters; a null object only leaves.
    leaveHover();
    if (object) {
        hovered_ = object;
        object->hovered = true;
        object->procMouseEnter();
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, window, HOVER_DEFAULT};
        ::TrackMouseEvent(&track);
    }
}

void MouseHover::rest()
{
    if (hovered_ && !hovered_->pressed) {
        hovered_->procHover();
    }
}

void MouseHover::leaveHover()
{
    if (hovered_ && hovered_->hovered) {
        hovered_->hovered = false;
        WindowMouse* left = hovered_;
        // hovered_ is cleared before procMouseLeave, so the handler sees nothing hovered.
        hovered_ = nullptr;
        TRACKMOUSEEVENT track{sizeof(track), TME_CANCEL | TME_LEAVE | TME_HOVER, left->hwnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&track);
        // A tip shown over the control goes with the pointer.
        ToolTips::hide();
        left->procMouseLeave();
    }
    // Also cleared when the object's flag was already false.
    hovered_ = nullptr;
}

void MouseHover::forget(WindowMouse* object)
{
    if (hovered_ == object) {
        hovered_ = nullptr;
    }
}

} // namespace Window
