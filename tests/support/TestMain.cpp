#include "support/MessageBoxRecorder.h"
#include "support/TestWatchdog.h"

#include "app/Application.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

// Each test starts without boxes or answers left over from the one before.
class ResetMessageBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Support::MessageBoxRecorder::instance().reset(); }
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new Support::TestWatchdog);
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int result = RUN_ALL_TESTS();
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return result;
}
