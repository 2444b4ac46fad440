#pragma once

// Another program's file drag, for the tests of drops on the running program. Driver thread.
#include "../window/RealInput.h"
#include "ProgramDriver.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ProgramTest {

// Another program's window that drags the files to wherever the pointer lets go
// (tests/harness/FileDragSource.cpp), at the bottom right of the screen; closed when it goes.
class DragSourceProgram {
public:
    explicit DragSourceProgram(const std::vector<std::filesystem::path>& files)
    {
        corner_ = {::GetSystemMetrics(SM_CXSCREEN) - 140, ::GetSystemMetrics(SM_CYSCREEN) - 110};
        std::wstring command = L"\"" + (exeFolder() / L"file_drag_source.exe").wstring() + L"\" " +
                               std::to_wstring(corner_.x) + L" " + std::to_wstring(corner_.y);
        for (const auto& file : files) {
            command += L" \"" + file.wstring() + L"\"";
        }
        STARTUPINFOW startup{sizeof(startup)};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_)) {
            ADD_FAILURE() << "the drag source did not start: " << ::GetLastError();
            return;
        }
        // A Wine program may take many seconds to start on a loaded machine; the window is the one
        // of this process, never one an earlier source left behind.
        waitFor([this] { return (window_ = shownWindow()) != nullptr; }, 90000);
    }
    ~DragSourceProgram()
    {
        if (process_.hProcess == nullptr) {
            return;
        }
        if (window_ == nullptr || !::PostMessageW(window_, WM_CLOSE, 0, 0) ||
            ::WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process_.hProcess, 1);
        }
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    DragSourceProgram(const DragSourceProgram&) = delete;
    DragSourceProgram& operator=(const DragSourceProgram&) = delete;

    // The drag by real input: a press on the window starts the source's drag loop, which takes
    // the moves to the point and the release there. Whether the loop began.
    bool dragTo(POINT point) const
    {
        if (window_ == nullptr) {
            return false;
        }
        using WindowTest::RealInput;
        const POINT from{corner_.x + 60, corner_.y + 45};
        // The press and the release carry their points: a move Wine makes after a window of the
        // program went (a closed dialog) may come between the test's move and its press.
        RealInput::moveTo(from);
        RealInput::buttonAt(from, MOUSEEVENTF_LEFTDOWN);
        if (!waitFor([this] { return caption() == L"dragging"; })) {
            RealInput::buttonAt(from, MOUSEEVENTF_LEFTUP);
            return false;
        }
        for (int step = 1; step <= 4; ++step) {
            RealInput::moveTo({from.x + (point.x - from.x) * step / 4, from.y + (point.y - from.y) * step / 4});
        }
        RealInput::moveTo({point.x, point.y + 1});
        RealInput::moveTo(point);
        RealInput::buttonAt(point, MOUSEEVENTF_LEFTUP);
        return true;
    }

    // Screen pixels; what the window covers is not the program's.
    RECT windowRect() const
    {
        RECT rect{};
        ::GetWindowRect(window_, &rect);
        return rect;
    }

    // "dropped <result> <effect>" once the source's drag loop returned; read without a message
    // to the source.
    std::wstring caption() const
    {
        wchar_t text[64] = {};
        ::GetWindowTextW(window_, text, 64);
        return text;
    }

private:
    HWND shownWindow() const
    {
        struct Search {
            DWORD process;
            HWND found = nullptr;
        } search{process_.dwProcessId};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& search = *reinterpret_cast<Search*>(data);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                wchar_t name[32] = {};
                ::GetClassNameW(window, name, 32);
                if (process == search.process && std::wstring(name) == L"SorvelTestFileDragSource" &&
                    ::IsWindowVisible(window)) {
                    search.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    POINT corner_{};
};

} // namespace ProgramTest
