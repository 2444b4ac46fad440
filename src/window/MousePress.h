#pragma once

#include "window/MouseCursors.h"

#include <windows.h>

namespace Window {

class WindowMouse;

// The press that holds the mouse: the object it captured, whether it became a drag, the drag's
// threshold and origin, and whether it was a double click. UI thread.
class MousePress {
public:
    explicit MousePress(MouseCursors& cursors) : cursors_(cursors) {}
    MousePress(const MousePress&) = delete;
    MousePress& operator=(const MousePress&) = delete;

    // Turns the captured object's press into a drag: later moves arrive as displacements from the
    // origin (local coordinates of the captured object).
    void beginDrag(int originX, int originY, Cursor cursor);
    // Moves the origin of the running drag to a point in window coordinates.
    void moveDragOrigin(int x, int y);
    // Hands the running press to another object, which then gets the moves and the release (a
    // control passing a click on the track to its thumb).
    void handOverPress(WindowMouse* object) { captured_ = object; }
    // Ends the press of the captured object at once (a shortcut runs): it is no longer pressed,
    // a running drag gets procDragCancel, and the cursor returns to the default.
    void cancelDrag();

    WindowMouse* getCaptured() const { return captured_; }
    WindowMouse* getLastLeftPressed() const { return lastLeftPressed_; }
    bool isDragging() const { return dragging_; }
    bool isDragStarted() const { return dragStarted_; }
    bool isDoubleClick() const { return doubleClick_; }

    // A button went down at the position: false when it completes a double click (same button,
    // same place, in time), which then counts as no new press.
    bool recordDown(UINT message, LPARAM position);
    void setLastLeftPressed(WindowMouse* object) { lastLeftPressed_ = object; }
    // The object takes the capture; the one that had it loses its press.
    void capture(WindowMouse* object);
    // Nothing holds the capture any more: the pressed object hears it, a drag ends.
    void release();
    // Whether a drag's move at the point counts: the first one must leave the drag rectangle or
    // come after the double-click time.
    bool passesThreshold(int x, int y);
    // A key moved the drag on: it counts as started.
    void markDragStarted() { dragStarted_ = true; }
    int getDragOriginX() const { return dragOriginX_; }
    int getDragOriginY() const { return dragOriginY_; }
    // The pointer is pinned while a hidden-cursor drag runs: true when the move was taken.
    bool pinHiddenCursor();
    void forget(WindowMouse* object);

    // The system's drag limits, from the settings when they exist.
    static ULONGLONG doubleClickTime();

private:
    void loseCapture();

    MouseCursors& cursors_;
    WindowMouse* captured_ = nullptr;
    WindowMouse* lastLeftPressed_ = nullptr;
    POINT savedCursorPos_{};
    bool dragging_ = false;
    bool dragStarted_ = false;
    int dragOriginX_ = 0;
    int dragOriginY_ = 0;
    UINT lastDownMessage_ = 0;
    ULONGLONG lastDownTime_ = 0;
    LPARAM lastDownPosition_ = 0;
    bool doubleClick_ = false;
};

} // namespace Window
