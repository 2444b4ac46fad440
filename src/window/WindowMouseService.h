#pragma once

#include "window/ColorPick.h"
#include "window/FileDragOver.h"
#include "window/FocusIme.h"
#include "window/KeyboardFocus.h"
#include "window/MouseCursors.h"
#include "window/MouseHover.h"
#include "window/MousePress.h"
#include "window/WindowMouse.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace Window {

// Routes the mouse, keyboard and IME messages of every framework window to the live WindowMouse
// objects, hit testing by depth; the state each message changes is kept by the parts it owns and
// hands out (the press, the hover, the keyboard focus and its input method, the colour pick, the
// file drag and the cursor). UI thread only.
class WindowMouseService {
public:
    WindowMouseService() = default;
    WindowMouseService(const WindowMouseService&) = delete;
    WindowMouseService& operator=(const WindowMouseService&) = delete;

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

    // Ends the captured object's press and gives the mouse to the system's drag loop (DoDragDrop)
    // that its handler runs next: that loop's drop messages must reach the objects under the
    // pointer, which the re-entrance guard of the running handler would hide from it.
    void handOverToSystemDrag();
    // Hides the pointer now; the next move that changes its position brings back the cursor of
    // what it is over (typing hides it). A drag keeps its own cursor.
    void hideCursorUntilMove();
    // Shift as the last mouse message saw it: a drag step reads the modifier that belongs to its
    // own move, not whatever the keyboard state says by the time the step runs.
    bool isShiftHeldForMouse() const { return (messageKeys_ & MK_SHIFT) != 0; }

    MouseCursors& getCursors() { return cursors_; }
    MousePress& getPress() { return press_; }
    MouseHover& getHover() { return hover_; }
    KeyboardFocus& getKeyboard() { return keyboard_; }
    FocusIme& getIme() { return ime_; }
    ColorPick& getColorPick() { return colorPick_; }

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
    bool procKeyDown(HWND window, UINT message, WPARAM wParam);
    bool procMouseWheel(HWND window, WPARAM wParam, LPARAM lParam);

    MouseCursors cursors_;
    MousePress press_{cursors_};
    MouseHover hover_;
    FocusIme ime_;
    KeyboardFocus keyboard_{ime_, cursors_};
    ColorPick colorPick_{press_, hover_, cursors_};
    FileDragOver fileDrag_{*this};
    std::vector<WindowMouse*> objects_;
    WindowMouse* lastWheelObject_ = nullptr;
    ULONGLONG lastWheelTime_ = 0;
    bool rightDownChangedFocus_ = false;
    bool sysKeyResult_ = false;
    LPARAM lastMovePosition_ = -1;
    WORD messageKeys_ = 0;
    // Set while a routed mouse event runs: nested message loops (a box opened by a handler)
    // find no object.
    bool guard_ = false;
};

} // namespace Window
