#pragma once

#include <windows.h>

#include <exception>
#include <functional>

namespace Support {

// A hidden message-only window on the calling thread that hands WM_USER to a handler, as the
// main window hands event commands to the event service. An exception leaving the handler is
// kept and thrown again by the pump after the dispatch has returned, never through the system's
// dispatch frames.
class MessageWindow {
public:
    using Handler = std::function<void(WPARAM, LPARAM)>;

    explicit MessageWindow(Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND handle() const { return window_; }

    // Dispatches the queued messages.
    void pump();
    // Dispatches messages until done() holds; false when that takes longer than the time-out,
    // which only guards the test against hanging.
    bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds = 10000);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void dispatch(MSG& message);

    Handler handler_;
    HWND window_ = nullptr;
    std::exception_ptr pending_;
};

} // namespace Support
