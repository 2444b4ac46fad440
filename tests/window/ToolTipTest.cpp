#include "RealInput.h"
#include "ToolTipText.h"
#include "WindowFixture.h"

#include "dialog/DialogHost.h"
#include "window/ToolTips.h"
#include "window/WindowControl.h"
#include "window/WindowControlContainer.h"

#include <commctrl.h>

namespace WindowTest {
namespace {

class RealInputToolTipTest : public WindowFixture {
protected:
    RealInputToolTipTest()
    {
        resizeClient(640, 480);
        RealInput::bringToFront(mainWindow());
    }
    ~RealInputToolTipTest() override { Window::ToolTips::hide(); }

    POINT screenPoint(int x, int y)
    {
        POINT point{x, y};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }

    static HWND tip() { return Window::ToolTips::getWindow(); }

    static RECT tipRect()
    {
        RECT rect{};
        ::GetWindowRect(tip(), &rect);
        return rect;
    }

    // The tracking point is the corner of the client area; the border lies outside it.
    static POINT tipCorner()
    {
        POINT corner{0, 0};
        ::ClientToScreen(tip(), &corner);
        return corner;
    }

    static std::wstring tipText() { return WindowTest::toolTipText(); }
};

TEST_F(RealInputToolTipTest, ATipShownAtAPointStaysUntilTheMouseMoves)
{
    RealInput::moveTo(screenPoint(300, 300));
    const POINT at = screenPoint(40, 60);
    Window::ToolTips::show(at, L"Video: 1920 x 1080 / 30fps", -1);
    RealInput::pump(100);

    ASSERT_TRUE(::IsWindowVisible(tip()));
    EXPECT_EQ(tipText(), L"Video: 1920 x 1080 / 30fps");
    EXPECT_EQ(tipCorner().x, at.x);
    EXPECT_EQ(tipCorner().y, at.y);
    const RECT rect = tipRect();
    // What a person sees: the tip drawn over the main window in the info colour.
    const ScreenPicture picture({rect.left - 40, rect.top - 40, rect.right + 40, rect.bottom + 40});
    picture.save(L"tooltip.png");
    const COLORREF info = ::GetSysColor(COLOR_INFOBK);
    EXPECT_EQ(picture.at(40 + (rect.right - rect.left) - 3, 40 + 2),
              (GetRValue(info) << 16u) | (GetGValue(info) << 8u) | GetBValue(info));

    // A move to the same place is no move; a real move hides it.
    RealInput::moveTo(screenPoint(300, 300));
    EXPECT_TRUE(::IsWindowVisible(tip()));
    RealInput::moveTo(screenPoint(305, 302));
    EXPECT_FALSE(Window::ToolTips::isShown());
    EXPECT_FALSE(::IsWindowVisible(tip()));
}

TEST_F(RealInputToolTipTest, ATipWithoutTimeOutStaysAndATimedTipGoes)
{
    RealInput::moveTo(screenPoint(300, 300));
    Window::ToolTips::show(screenPoint(40, 60), L"kept", 0);
    RealInput::moveTo(screenPoint(320, 310));
    RealInput::pump(300);
    EXPECT_TRUE(::IsWindowVisible(tip()));

    // Showing with a time-out replaces the text and starts the clock.
    Window::ToolTips::show(screenPoint(40, 60), L"timed", 200);
    RealInput::pump(50);
    EXPECT_TRUE(::IsWindowVisible(tip()));
    EXPECT_EQ(tipText(), L"timed");
    RealInput::pump(400);
    EXPECT_FALSE(Window::ToolTips::isShown());
    EXPECT_FALSE(::IsWindowVisible(tip()));
}

TEST_F(RealInputToolTipTest, ATipAtTheRightScreenEdgeEndsAtTheEdge)
{
    const int screenRight = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    Window::ToolTips::show({screenRight - 3, 200}, L"a tip that is wider than three pixels", 0);
    RealInput::pump(50);
    const RECT rect = tipRect();
    // Moved left by what passed the edge; Wine's tooltip adds its one-pixel border around the
    // point, so its frame may end one pixel short.
    EXPECT_LE(rect.right, screenRight);
    EXPECT_GE(rect.right, screenRight - 1);
    EXPECT_EQ(tipCorner().y, 200);
    EXPECT_LT(rect.left, screenRight - 3);
}

TEST_F(RealInputToolTipTest, TheDialogsShowTheirTipsHereAndExitHidesTheTip)
{
    {
        // Whatever was installed before is back at the end of the block.
        const System::SeamInstall<Dialog::ToolTip*> previous(Dialog::toolTip(), nullptr);
        Dialog::useWindowToolTip();
        Dialog::showToolTipBelowWindow(mainWindow(), L"Number", L"0 to 100");
        RealInput::pump(50);
    }

    RECT frame{};
    ::GetWindowRect(mainWindow(), &frame);
    EXPECT_TRUE(::IsWindowVisible(tip()));
    EXPECT_EQ(tipText(), L"Number 0 to 100");
    EXPECT_EQ(tipCorner().x, frame.left);
    EXPECT_EQ(tipCorner().y, frame.bottom + 1);

    System::Singleton<Event::EventService>::get().callListeners<Event::ListenerType::Exiting>();
    EXPECT_FALSE(Window::ToolTips::isShown());
    EXPECT_FALSE(::IsWindowVisible(tip()));
}

class QuietControl : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    void procPaint() override {}
};

TEST_F(RealInputToolTipTest, AControlShowsItsTipBesideItsFullRectangle)
{
    TestPanel& panel = addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    resizeClient(640, 480);
    Window::WindowControlContainer container(panel);
    QuietControl control(container, 10, 10, 100, 20);
    // Scrolled partly out of the panel: the tip still follows the full rectangle.
    container.offsetX = 40;
    container.updateLayout();

    control.showToolTip(L"volume");
    RealInput::pump(50);
    const POINT expected = screenPoint(control.rect.x + control.rect.width + 2, control.rect.y);
    EXPECT_TRUE(::IsWindowVisible(tip()));
    EXPECT_EQ(tipCorner().x, expected.x);
    EXPECT_EQ(tipCorner().y, expected.y);
    EXPECT_EQ(tipText(), L"volume");
}

} // namespace
} // namespace WindowTest
