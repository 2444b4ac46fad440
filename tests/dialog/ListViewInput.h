#pragma once

#include "support/DialogDriver.h"
#include "window/MenuPopups.h"
#include "window/RealInput.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace DialogTest {

// Real input into the modal dialog of the UI thread from a second thread: the UI thread runs
// the dialog's own loop meanwhile, and answers the questions sent to its windows.
class DialogInput {
public:
    // Runs `drive` on its thread once a dialog of the calling thread is open; a dialog still open
    // when `drive` returned is cancelled.
    explicit DialogInput(std::function<void(HWND dialog)> drive) : uiThread_(::GetCurrentThreadId())
    {
        thread_ = std::thread([this, drive = std::move(drive)] {
            const HWND dialog = waitForDialog();
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog opened";
                return;
            }
            ::SetForegroundWindow(dialog);
            ::Sleep(100);
            drive(dialog);
            for (int i = 0; i < 50 && ::IsWindow(dialog); ++i) {
                ::Sleep(20);
            }
            if (::IsWindow(dialog)) {
                ADD_FAILURE() << "dialog still open after the input";
                ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
    }
    ~DialogInput() { thread_.join(); }
    DialogInput(const DialogInput&) = delete;
    DialogInput& operator=(const DialogInput&) = delete;

    HWND waitForDialog() const
    {
        for (int i = 0; i < 200; ++i) {
            if (const HWND found = Support::DialogDriver::findDialog(uiThread_)) {
                return found;
            }
            ::Sleep(20);
        }
        return nullptr;
    }

private:
    DWORD uiThread_;
    std::thread thread_;
};

// Screen points of a report list, asked of the UI thread.
struct ListGeometry {
    HWND list;

    static HWND find(HWND dialog) { return ::FindWindowExW(dialog, nullptr, WC_LISTVIEWW, nullptr); }

    RECT cell(int line, int column) const
    {
        RECT rect{};
        rect.top = column;
        rect.left = LVIR_LABEL;
        ::SendMessageW(list, LVM_GETSUBITEMRECT, line, reinterpret_cast<LPARAM>(&rect));
        ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    POINT cellCentre(int line, int column) const { return WindowTest::centreOf(cell(line, column)); }
    // The check box: the state icon at the left end of the line.
    POINT checkBox(int line) const
    {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        ::SendMessageW(list, LVM_GETITEMRECT, line, reinterpret_cast<LPARAM>(&bounds));
        ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&bounds), 2);
        return {bounds.left + 9, (bounds.top + bounds.bottom) / 2};
    }
    POINT headerCentre(int column) const
    {
        const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
        RECT rect{};
        ::SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&rect));
        ::MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return WindowTest::centreOf(rect);
    }
    int checkState(int line) const
    {
        return static_cast<int>(::SendMessageW(list, LVM_GETITEMSTATE, line, LVIS_STATEIMAGEMASK) >> 12);
    }
};

} // namespace DialogTest
