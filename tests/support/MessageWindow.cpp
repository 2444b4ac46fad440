/*
 * Registers one window class for the process, creates a message-only window whose user data points
 * back at the MessageWindow, and routes WM_USER to the handler. pump and pumpUntil drain the
 * calling thread's queue, and dispatch rethrows any exception the handler left in pending_.
 */
#include "support/MessageWindow.h"

#include <stdexcept>
#include <utility>

namespace Support {

namespace {

constexpr wchar_t className[] = L"SorvelTestMessageWindow";

} // namespace

MessageWindow::MessageWindow(Handler handler) : handler_(std::move(handler))
{
    // A function-local static registers the class once, on the first construction; if registration
    // fails, atom stays 0 and every later construction throws.
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &MessageWindow::windowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        return ::RegisterClassExW(&windowClass);
    }();
    if (atom == 0) {
        throw std::runtime_error("RegisterClassExW failed");
    }
    window_ = ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                nullptr);
    if (!window_) {
        throw std::runtime_error("CreateWindowExW failed");
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow()
{
    ::DestroyWindow(window_);
}

LRESULT CALLBACK MessageWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<MessageWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_USER) {
        try {
            self->handler_(wParam, lParam);
        } catch (...) {
            // The exception is stored rather than let out, so it does not unwind through
            // DispatchMessageW's system frames.
            self->pending_ = std::current_exception();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void MessageWindow::dispatch(MSG& message)
{
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    if (pending_) {
        // exchange clears pending_ before the rethrow, so the next dispatch starts with nothing
        // pending.
        std::rethrow_exception(std::exchange(pending_, nullptr));
    }
}

void MessageWindow::pump()
{
    MSG message;
    // With a null window, PeekMessageW drains the messages of every window on this thread, not
    // only this one.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        dispatch(message);
    }
}

bool MessageWindow::pumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds)
{
    // With the default 10000 ms, a done() that never becomes true returns false after about ten
    // seconds.
    const ULONGLONG end = ::GetTickCount64() + timeoutMilliseconds;
    while (!done()) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        pump();
    }
    return true;
}

} // namespace Support
