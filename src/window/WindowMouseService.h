#pragma once

#include "window/WindowMouse.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Window {

// Routes the mouse, keyboard and IME messages of every framework window to the live WindowMouse
// objects: hit testing by depth, the capture of a press, the drag threshold and drag origin, hover
// tracking, the keyboard focus and its input method, the screen colour pick and the mouse cursor.
// UI thread only.
class WindowMouseService {
public:
    // A cursor of the cursor table, loaded on first use and kept.
    struct MouseCursor {
        const wchar_t* name;
        bool system;
        // Used when the system has no cursor of that name (some scroll cursors are missing on
        // some systems); null means the load failure throws.
        const wchar_t* fallback = nullptr;
        // The program's own cursors are drawn here rather than loaded.
        HCURSOR (*make)() = nullptr;
        HCURSOR handle = nullptr;
    };

    enum class Cursor {
        Hidden = 0,
        Arrow = 1,
        SizeWE = 2,
        SizeNS = 3,
        SizeAll = 4,
        Hand = 5,
        IBeam = 6,
        No = 7,
        Wait = 8,
        AppStarting = 9,
        SlideWE = 10,
        SlideNS = 11,
        PickColor = 12,
        SwapNS = 13,
        SwapWE = 14,
    };

    WindowMouseService() = default;
    WindowMouseService(const WindowMouseService&) = delete;
    WindowMouseService& operator=(const WindowMouseService&) = delete;

    // The main window: its window class (shared by all framework windows) carries the cursor.
    void attachWindow(HWND mainWindow);

    void addMouse(WindowMouse* object);
    // Forgets every reference to the object, so no event reaches it once it is gone.
    void removeMouse(WindowMouse* object);

    // True when the message was consumed.
    bool procMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The topmost visible object at a client point of the window (the captured one while a
    // press holds it), or null; takes the re-entrance guard when it finds one.
    WindowMouse* hitTest(HWND window, int x, int y);
    // The same among the objects that pass the filter.
    using HitFilter = std::function<bool(WindowMouse&)>;
    WindowMouse* hitTestIf(HWND window, int x, int y, const HitFilter& filter);
    void releaseGuard() { guard_ = false; }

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
    // Ends the captured object's press and gives the mouse to the system's drag loop (DoDragDrop)
    // that its handler runs next: that loop's drop messages must reach the objects under the
    // pointer, which the re-entrance guard of the running handler would hide from it.
    void handOverToSystemDrag();

    // Removes the keyboard focus from the focused object unless it is the given one; true when
    // the focus went.
    bool releaseFocus(WindowMouse* keep);
    // The object takes the keyboard focus (and its window the Win32 focus); an object that takes
    // IME input gets the window's default input context back.
    void takeFocus(WindowMouse* object, bool takesIme = false);
    // The object waits for the release of the key; keyHoldFocus waits for the focus to go.
    static constexpr int keyHoldFocus = 65536;
    void setKeyHold(WindowMouse* object, int key);
    // The code a control waits for, 0 when none does.
    int getKeyHold() const { return keyHoldObject_ ? keyHoldKey_ : 0; }
    // Keys may have been released while another loop (a menu, a box) had the input.
    void checkKeyRelease();

    // The object's next click picks a screen colour (see WindowMouse::startPickColor).
    void startPickColor(WindowMouse* object);
    // Ends a running pick with the colour under the pointer, or with none when the pointer is on
    // the picking object; false when no pick runs.
    bool endPickColor();
    // The picking object gets no colour.
    void cancelPickColor();
    WindowMouse* getPickColorTarget() const { return pickColorTarget_; }

    void leaveHover();

    WindowMouse* getFocus() const { return focus_; }
    WindowMouse* getHovered() const { return hovered_; }
    bool isDoubleClick() const { return doubleClick_; }
    const ImeState& getImeState() const { return ime_; }
    bool isDragging() const { return dragging_; }
    WindowMouse* getCaptured() const { return captured_; }
    WindowMouse* getLastLeftPressed() const { return lastLeftPressed_; }
    // Shift as the last mouse message saw it: a drag step reads the modifier that belongs to its
    // own move, not whatever the keyboard state says by the time the step runs.
    bool isShiftHeldForMouse() const { return (messageKeys_ & MK_SHIFT) != 0; }

    // The cursor every routed event starts from (the wait cursor while the footer shows a
    // progress text).
    void setDefaultCursor(Cursor cursor);
    // The wanted cursor; applied at the end of the routed event.
    void setCursor(Cursor cursor);
    // Hides the pointer now; the next move that changes its position brings back the cursor of
    // what it is over (typing hides it). A drag keeps its own cursor.
    void hideCursorUntilMove();
    void updateWindowCursor();

private:
    bool procMouseMove(HWND window, WPARAM wParam, LPARAM lParam);
    bool procLeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam);
    bool procLeftButtonUp(HWND window, LPARAM lParam);
    void procCaptureChanged();
    void procButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool procRightButtonDown(HWND window, int x, int y);
    bool procRightButtonUp(HWND window, LPARAM lParam);
    // Steps common to both presses once the object is known.
    bool pressObject(WindowMouse* object, int x, int y, bool right);
    void procContextMenu(HWND window, LPARAM lParam);
    void procImeStartComposition(HWND window);
    void procImeComposition(LPARAM lParam);
    // The pointer is pinned while a hidden-cursor drag runs: true when the move was taken.
    bool pinHiddenCursor();
    void detachIme(HWND window);
    static ULONGLONG doubleClickTime();
    bool procKeyDown(HWND window, UINT message, WPARAM wParam);
    void procKeyUp(WPARAM wParam);
    bool procMouseWheel(HWND window, WPARAM wParam, LPARAM lParam);
    void loseCapture();
    // File drags (the drop target's messages); lParam points at the drop information.
    void procFileDrag(HWND window, UINT message, LPARAM lParam);
    // The object under a file drag hears that the drag left it.
    void leaveDragOver();

    HWND mainWindow_ = nullptr;
    MouseCursor* defaultCursor_ = nullptr;
    MouseCursor* cursor_ = nullptr;
    MouseCursor* appliedCursor_ = nullptr;
    std::vector<WindowMouse*> objects_;
    WindowMouse* captured_ = nullptr;
    WindowMouse* hovered_ = nullptr;
    WindowMouse* lastLeftPressed_ = nullptr;
    WindowMouse* focus_ = nullptr;
    WindowMouse* dragOver_ = nullptr;
    WindowMouse* keyHoldObject_ = nullptr;
    WindowMouse* pickColorTarget_ = nullptr;
    WindowMouse* lastWheelObject_ = nullptr;
    ULONGLONG lastWheelTime_ = 0;
    POINT savedCursorPos_{};
    bool rightDownChangedFocus_ = false;
    ImeState ime_;
    int keyHoldKey_ = 0;
    bool sysKeyResult_ = false;
    bool dragging_ = false;
    bool dragStarted_ = false;
    int dragOriginX_ = 0;
    int dragOriginY_ = 0;
    UINT lastDownMessage_ = 0;
    ULONGLONG lastDownTime_ = 0;
    LPARAM lastDownPosition_ = 0;
    LPARAM lastMovePosition_ = -1;
    WORD messageKeys_ = 0;
    bool doubleClick_ = false;
    // Set while a routed mouse event runs: nested message loops (a box opened by a handler)
    // find no object.
    bool guard_ = false;
};

} // namespace Window
