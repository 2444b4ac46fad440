#include "ClientPicture.h"
#include "RealInput.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

namespace WindowTest {
namespace {

HCURSOR classCursor(HWND window)
{
    return reinterpret_cast<HCURSOR>(::GetClassLongPtrW(window, GCLP_HCURSOR));
}

// It moves the real pointer: the suite runs alone.
using RealInputFooterTest = WindowFixture;

TEST_F(RealInputFooterTest, ProgressTextShowsTheBarAndTheWaitCursorUntilCleared)
{
    resizeClient(640, 480);
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    // The footer's bottom row lies below the text; the bar colours come from style.conf.
    const int y = 479;

    service().setFooterText(L"project", L"00:00:00.00");
    service().setProgressText(L"Saving...", nullptr, 0.5f);
    EXPECT_EQ(service().getProgressText(), L"Saving...");
    EXPECT_EQ(classCursor(mainWindow()), wait);
    {
        const ClientPicture picture(mainWindow(), 640, 480);
        EXPECT_EQ(picture.at(10, y), 0x3a78c8u);
        EXPECT_EQ(picture.at(600, y), 0x2a2a2au);
    }

    // Moving the pointer over the window keeps the wait cursor.
    RealInput::bringToFront(mainWindow());
    for (const POINT point : {POINT{200, 150}, POINT{260, 170}}) {
        POINT screen = point;
        ::ClientToScreen(mainWindow(), &screen);
        RealInput::moveTo(screen);
    }
    EXPECT_EQ(classCursor(mainWindow()), wait);
    EXPECT_EQ(::GetCursor(), wait);

    // The same text with a new value only moves the bar.
    service().setProgressText(L"Saving...", nullptr, 1.0f);
    EXPECT_EQ(classCursor(mainWindow()), wait);
    {
        const ClientPicture picture(mainWindow(), 640, 480);
        EXPECT_EQ(picture.at(600, y), 0x3a78c8u);
    }

    service().setProgressText(L"ファイル出力中", L"50%", 0.5f);
    EXPECT_EQ(service().getProgressText(), L"ファイル出力中 50%");
    EXPECT_EQ(classCursor(mainWindow()), wait);

    service().setProgressText(L"", nullptr, 0.0f);
    EXPECT_EQ(classCursor(mainWindow()), arrow);
    POINT screen{300, 200};
    ::ClientToScreen(mainWindow(), &screen);
    RealInput::moveTo(screen);
    EXPECT_EQ(classCursor(mainWindow()), arrow);
    const ClientPicture picture(mainWindow(), 640, 480);
    EXPECT_EQ(picture.at(10, y), 0x2a2a2au);
}

} // namespace
} // namespace WindowTest
