#include "support/MessageBoxRecorder.h"
#include "support/TestWatchdog.h"

#include "app/Application.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Each test starts without boxes or answers left over from the one before.
class ResetMessageBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Support::MessageBoxRecorder::instance().reset(); }
};

// A display's session keeps the keys and buttons that are down across its programs: one a test
// left down (an early return between a press and its release) made the next program's clicks
// on that display Ctrl or Shift clicks. Each test starts and ends with nothing down; what was
// left is named in the output.
class ReleaseHeldInput : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override { release("before", test); }
    void OnTestEnd(const ::testing::TestInfo& test) override { release("by", test); }

    static void release(const char* when, const ::testing::TestInfo& test)
    {
        std::string held;
        for (int key = 1; key < 255; ++key) {
            if ((::GetAsyncKeyState(key) & 0x8000) == 0) {
                continue;
            }
            INPUT input{};
            if (const DWORD up = buttonUp(key)) {
                input.type = INPUT_MOUSE;
                input.mi.dwFlags = up;
                input.mi.mouseData = key == VK_XBUTTON1 ? XBUTTON1 : key == VK_XBUTTON2 ? XBUTTON2 : 0;
            } else {
                input.type = INPUT_KEYBOARD;
                input.ki.wVk = static_cast<WORD>(key);
                input.ki.dwFlags = KEYEVENTF_KEYUP;
            }
            ::SendInput(1, &input, sizeof(INPUT));
            held += " " + std::to_string(key);
        }
        if (!held.empty()) {
            std::fprintf(stderr, "input held down %s %s.%s, released (virtual keys%s)\n", when, test.test_suite_name(),
                         test.name(), held.c_str());
        }
    }

    static DWORD buttonUp(int key)
    {
        switch (key) {
        case VK_LBUTTON:
            return MOUSEEVENTF_LEFTUP;
        case VK_RBUTTON:
            return MOUSEEVENTF_RIGHTUP;
        case VK_MBUTTON:
            return MOUSEEVENTF_MIDDLEUP;
        case VK_XBUTTON1:
        case VK_XBUTTON2:
            return MOUSEEVENTF_XUP;
        default:
            return 0;
        }
    }
};

// A loaded machine can hold the second press of a double click back past the usual half second.
// Tests that mean two clicks of their own press apart or pause through RealInput instead.
constexpr UINT testDoubleClickTimeMs = 5000;

} // namespace

// Tests run on an STA thread like the UI thread of the program, and never open a real box.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // For this session only: no broadcast to other programs' windows, nothing kept in the prefix.
    ::SystemParametersInfoW(SPI_SETDOUBLECLICKTIME, testDoubleClickTimeMs, nullptr, 0);
    Support::MessageBoxRecorder::instance().install();
    // As start-up does: the layers below the UI reach the boxes and the document.
    App::installLayerHooks();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetMessageBoxes);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseHeldInput);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Support::TestWatchdog);
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int result = RUN_ALL_TESTS();
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return result;
}
