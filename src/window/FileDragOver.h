#pragma once

#include <windows.h>

namespace Window {

class WindowMouse;
class WindowMouseService;

// The object under a file drag: the drop target's messages reach the object that accepts drops
// under the pointer, and it hears when the drag leaves it. UI thread.
class FileDragOver {
public:
    explicit FileDragOver(WindowMouseService& mouse) : mouse_(mouse) {}
    FileDragOver(const FileDragOver&) = delete;
    FileDragOver& operator=(const FileDragOver&) = delete;

    // One of the drop target's messages; lParam points at the drop information.
    void procFileDrag(HWND window, UINT message, LPARAM lParam);
    // The object under a file drag hears that the drag left it.
    void leaveDragOver();
    void forget(WindowMouse* object);

private:
    WindowMouseService& mouse_;
    WindowMouse* dragOver_ = nullptr;
};

} // namespace Window
