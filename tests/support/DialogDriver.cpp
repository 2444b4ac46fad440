#include "support/DialogDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Support {

namespace {

// The newest driver of the thread drives; the one before it takes over again when it ends.
thread_local DialogDriver* current = nullptr;

constexpr wchar_t className[] = L"SorvelTestDialogDriver";
constexpr UINT tickMessage = WM_APP;
constexpr DWORD tickMilliseconds = 20;
// Ticks a step may wait for the queue to drain: a thread that keeps posting never stalls it.
constexpr int maximumDeferredTicks = 50;

} // namespace

DialogDriver::DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)), previous_(current)
{
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DialogDriver::windowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        return ::RegisterClassExW(&windowClass);
    }();
    if (atom == 0) {
        throw std::runtime_error("RegisterClassExW failed");
    }
    window_ = ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                nullptr);
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ticked_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!window_ || !stop_ || !ticked_) {
        throw std::runtime_error("the dialog driver's window or events could not be made");
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    current = this;
    watcher_ = std::thread([this] { watch(); });
}

DialogDriver::~DialogDriver()
{
    // The watcher never waits on this thread, so it ends without a message being pumped.
    ::SetEvent(stop_);
    watcher_.join();
    ::DestroyWindow(window_);
    ::CloseHandle(ticked_);
    ::CloseHandle(stop_);
    current = previous_;
}

void DialogDriver::watch()
{
    const HANDLE ranOrStopped[] = {stop_, ticked_};
    while (::WaitForSingleObject(stop_, tickMilliseconds) == WAIT_TIMEOUT) {
        ::PostMessageW(window_, tickMessage, 0, 0);
        // Ticks never pile up behind a busy thread: each waits until the one before is taken.
        if (::WaitForMultipleObjects(2, ranOrStopped, FALSE, INFINITE) == WAIT_OBJECT_0) {
            return;
        }
    }
}

LRESULT CALLBACK DialogDriver::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* driver = reinterpret_cast<DialogDriver*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (driver == nullptr || message != tickMessage) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // Taken before the step runs: a step that opens a dialog of its own runs that dialog's loop
    // inside it, and the next steps drive that dialog from there.
    ::SetEvent(driver->ticked_);
    // Only the current driver steps: drivers alive side by side would otherwise step it once per
    // driver and shorten its wait for the dialog to close.
    if (driver == current) {
        // As a timer would, a step waits until the input and the messages queued before it were
        // handled: the keys of the step before are in the edits, not still on their way.
        if (HIWORD(::GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) != 0 &&
            ++driver->deferredTicks_ < maximumDeferredTicks) {
            return 0;
        }
        driver->deferredTicks_ = 0;
        driver->tick();
    }
    return 0;
}

void DialogDriver::tick()
{
    const HWND dialog = findDialog();
    if (dialog == nullptr) {
        return;
    }
    if (next_ < steps_.size()) {
        steps_[next_++](dialog);
        return;
    }
    // About two seconds after the last step the dialog should have closed.
    if (++idleTicks_ > 100) {
        ADD_FAILURE() << "dialog still open after the last step";
        ::EndDialog(dialog, 0);
    }
}

HWND DialogDriver::findDialog(DWORD thread)
{
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            if (std::wstring(name) == L"#32770" && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
                reinterpret_cast<Search*>(data)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND DialogDriver::findChild(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

std::vector<HWND> DialogDriver::findChildren(HWND dialog, const wchar_t* className)
{
    std::vector<HWND> found;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, 64);
        if (::lstrcmpiW(name, className) == 0) {
            found.push_back(child);
        }
    }
    return found;
}

RECT DialogDriver::getClientRect(HWND dialog, HWND control)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void DialogDriver::command(HWND dialog, int id)
{
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

} // namespace Support
