#include "support/DialogDriver.h"

#include <gtest/gtest.h>

namespace Support {

namespace {

// The newest driver of the thread drives; the one before it takes over again when it ends.
thread_local DialogDriver* current = nullptr;

} // namespace

DialogDriver::DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)), previous_(current)
{
    current = this;
    timer_ = ::SetTimer(nullptr, 0, 20, &DialogDriver::onTimer);
}

DialogDriver::~DialogDriver()
{
    ::KillTimer(nullptr, timer_);
    current = previous_;
}

void CALLBACK DialogDriver::onTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Only the current driver's own timer ticks it: drivers alive side by side would otherwise
    // step it once per driver and shorten its wait for the dialog to close.
    if (current != nullptr && timer == current->timer_) {
        current->tick();
    }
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

HWND DialogDriver::findDialog()
{
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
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
