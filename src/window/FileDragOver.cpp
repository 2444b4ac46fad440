/*
 * Routes the drop target's messages to the object that accepts drops under the pointer. A drag
 * over finds that object, tells the previous one the drag left when the object changes, and writes
 * the new object's answer into the drop information. A drop reuses that answer, keeps a copy of an
 * accepted drop and posts a take message to its window. The posted take later hands the oldest
 * kept drop for that window to the object under its point. dragOver_ and overAccepted_ carry state
 * between drag messages, and forget clears them for an object that goes away.
 */
#include "window/FileDragOver.h"

#include "window/ToolTips.h"
#include "window/WindowMouse.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <utility>

namespace Window {

WindowMouse* FileDragOver::objectAt(HWND window, const DropInfo& drop, int& x, int& y)
{
    // The object gets coordinates relative to its own origin: client point (120, 40) over an
    // object at (100, 30) gives (20, 10).
    POINT point = drop.point;
    ::ScreenToClient(window, &point);
    WindowMouse* object =
        mouse_.hitTestIf(window, point.x, point.y, [](WindowMouse& candidate) { return candidate.acceptsDrop; });
    if (object) {
        x = point.x - object->originX();
        y = point.y - object->originY();
    }
    return object;
}

void FileDragOver::procFileDrag(HWND window, UINT message, LPARAM lParam)
{
    if (message == DropTarget::dragEndMessage) {
        leaveDragOver();
        return;
    }
    if (message == DropTarget::takeDropMessage) {
        takeDrop(window);
        return;
    }
    // Only the drag-over and drop messages carry a DropInfo; the end and take messages returned
    // above.
    auto* drop = reinterpret_cast<DropInfo*>(lParam);
    // A drag without files (refused at its start) reaches nobody.
    if (!drop || drop->files.empty()) {
        return;
    }
    if (message == DropTarget::dropMessage) {
        acceptDrop(window, *drop);
        return;
    }
    int x = 0;
    int y = 0;
    WindowMouse* object = objectAt(window, *drop, x, y);
    // Crossing to another object, or off every object, makes the old one hear procDragLeave before
    // the new one gets its first procDragOver.
    if (object != dragOver_) {
        leaveDragOver();
        dragOver_ = object;
    }
    overAccepted_ = object && object->procDragOver(x, y, *drop);
    drop->accepted = overAccepted_;
    mouse_.releaseGuard();
}

void FileDragOver::acceptDrop(HWND window, DropInfo& drop)
{
    int x = 0;
    int y = 0;
    WindowMouse* object = objectAt(window, drop, x, y);
    // The pointer may have moved on to another object since the last drag over.
    if (object != dragOver_) {
        leaveDragOver();
        dragOver_ = object;
        overAccepted_ = object && object->procDragOver(x, y, drop);
    }
    mouse_.releaseGuard();
    ToolTips::hide();
    drop.accepted = overAccepted_;
    if (drop.accepted) {
        // A copy is kept because the drop target clears its own files in endDrag once Drop
        // returns.
        drops_.push_back({window, drop});
        ::PostMessageW(window, DropTarget::takeDropMessage, 0, 0);
    }
}

void FileDragOver::takeDrop(HWND window)
{
    // Drops kept for windows that went before their take are forgotten.
    std::erase_if(drops_, [](const PendingDrop& pending) { return !::IsWindow(pending.window); });
    // Drops are appended at the back, so the first match is this window's oldest.
    const auto found = std::find_if(drops_.begin(), drops_.end(),
                                    [window](const PendingDrop& pending) { return pending.window == window; });
    if (found == drops_.end()) {
        return;
    }
    DropInfo drop = std::move(found->drop);
    drops_.erase(found);
    int x = 0;
    int y = 0;
    WindowMouse* object = objectAt(window, drop, x, y);
    if (!object) {
        return;
    }
    // The other program's drag has ended: what the drop shows comes to the front.
    if (::GetForegroundWindow() != window) {
        ::SetForegroundWindow(window);
    }
    drop.accepted = object->procDrop(x, y, drop);
    mouse_.releaseGuard();
}

void FileDragOver::leaveDragOver()
{
    if (WindowMouse* object = dragOver_) {
        ToolTips::hide();
        // Cleared before procDragLeave runs, so the object sees no drag in progress while it
        // handles the leave.
        dragOver_ = nullptr;
        overAccepted_ = false;
        object->procDragLeave();
    }
}

void FileDragOver::forget(WindowMouse* object)
{
    // The state is dropped without calling procDragLeave on the object.
    if (dragOver_ == object) {
        dragOver_ = nullptr;
        overAccepted_ = false;
    }
}

} // namespace Window
