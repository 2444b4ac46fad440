#pragma once

#include "window/DropTarget.h"

#include <windows.h>

#include <deque>

namespace Window {

class WindowMouse;
class WindowMouseService;

// The object under a file drag: the drop target's messages reach the object that accepts drops
// under the pointer, and it hears when the drag leaves it. A drop is answered at once and handed
// to the object only after the drop target's call returned: the other program's drag loop waits
// on that call, and a box shown inside it took no input. UI thread.
class FileDragOver {
public:
    explicit FileDragOver(WindowMouseService& mouse) : mouse_(mouse) {}
    FileDragOver(const FileDragOver&) = delete;
    FileDragOver& operator=(const FileDragOver&) = delete;

    // One of the drop target's messages; lParam points at the drop information (none for the
    // posted take of a drop).
    void procFileDrag(HWND window, UINT message, LPARAM lParam);
    // The object under a file drag hears that the drag left it.
    void leaveDragOver();
    void forget(WindowMouse* object);

private:
    struct PendingDrop {
        HWND window;
        DropInfo drop;
    };

    // The object that accepts drops at the drop's point, or null; takes the re-entrance guard.
    WindowMouse* objectAt(HWND window, const DropInfo& drop, int& x, int& y);
    // Answers the drop from the object under it and keeps it for the posted take.
    void acceptDrop(HWND window, DropInfo& drop);
    // The window's oldest kept drop goes to the object under its point.
    void takeDrop(HWND window);

    WindowMouseService& mouse_;
    WindowMouse* dragOver_ = nullptr;
    // What the object under the drag answered last.
    bool overAccepted_ = false;
    std::deque<PendingDrop> drops_;
};

} // namespace Window
