#include "window/FileDragOver.h"

#include "window/DropTarget.h"
#include "window/ToolTips.h"
#include "window/WindowMouse.h"
#include "window/WindowMouseService.h"

namespace Window {

void FileDragOver::procFileDrag(HWND window, UINT message, LPARAM lParam)
{
    if (message == DropTarget::dragEndMessage) {
        leaveDragOver();
        return;
    }
    auto* drop = reinterpret_cast<DropInfo*>(lParam);
    // A drag without files (refused at its start) reaches nobody.
    if (!drop || drop->files.empty()) {
        return;
    }
    POINT point = drop->point;
    ::ScreenToClient(window, &point);
    WindowMouse* object =
        mouse_.hitTestIf(window, point.x, point.y, [](WindowMouse& candidate) { return candidate.acceptsDrop; });
    if (object != dragOver_) {
        leaveDragOver();
        dragOver_ = object;
    }
    if (!object) {
        return;
    }
    const int x = point.x - object->originX();
    const int y = point.y - object->originY();
    if (message == DropTarget::dropMessage) {
        ToolTips::hide();
        drop->accepted = object->procDrop(x, y, *drop);
    } else if (object->procDragOver(x, y, *drop)) {
        drop->accepted = true;
        if (::GetForegroundWindow() != window) {
            ::SetForegroundWindow(window);
        }
    }
    mouse_.releaseGuard();
}

void FileDragOver::leaveDragOver()
{
    if (WindowMouse* object = dragOver_) {
        ToolTips::hide();
        dragOver_ = nullptr;
        object->procDragLeave();
    }
}

void FileDragOver::forget(WindowMouse* object)
{
    if (dragOver_ == object) {
        dragOver_ = nullptr;
    }
}

} // namespace Window
