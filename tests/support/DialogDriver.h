#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Support {

// Drives the modal dialogs of the calling (UI) thread without blocking: while it lives, a
// watcher thread posts a tick about every 20 ms to a hidden window of the UI thread, which the
// dialog's own modal loop dispatches; the tick finds the open dialog and runs one step on it. A
// posted message goes before paints and timers, so a loop busy repainting cannot starve it as it
// starves a timer; the next tick is posted only once the last one was taken, and a step runs only
// once the input and messages queued before it were handled, as with a timer. A dialog still open after
// the last step is cancelled, and the test fails, so a test never hangs on a dialog. Drivers nest:
// a driver made while another lives drives until it ends, then the other one drives again.
class DialogDriver {
public:
    using Step = std::function<void(HWND dialog)>;

    explicit DialogDriver(std::vector<Step> steps);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // The steps that ran.
    size_t getStepCount() const { return next_; }

    // The topmost visible and enabled dialog of the thread (class "#32770"), or null: a box or
    // dialog over another one disables the one below. Any thread may ask about another.
    static HWND findDialog(DWORD thread = ::GetCurrentThreadId());
    // The child with the id.
    static HWND findChild(HWND dialog, int id);
    // The children of the class in creation order.
    static std::vector<HWND> findChildren(HWND dialog, const wchar_t* className);
    // A control's rectangle in the dialog's client coordinates.
    static RECT getClientRect(HWND dialog, HWND control);
    // WM_COMMAND as a click of the button with the id sends it.
    static void command(HWND dialog, int id);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void watch();
    void tick();

    std::vector<Step> steps_;
    DialogDriver* previous_;
    size_t next_ = 0;
    int idleTicks_ = 0;
    int deferredTicks_ = 0;
    HWND window_ = nullptr;
    // Manual-reset: set once, when the driver ends.
    HANDLE stop_ = nullptr;
    // Auto-reset: set by each tick that ran.
    HANDLE ticked_ = nullptr;
    std::thread watcher_;
};

} // namespace Support
