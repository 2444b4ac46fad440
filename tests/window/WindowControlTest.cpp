/*
 * Tests how a WindowControl is placed inside its WindowControlContainer. Negative positions and
 * sizes count from the parent's far edges, a width of 0 stretches, and the clipped rectangle is
 * cut to the parent. Mouse handlers get coordinates relative to the full rectangle. Destroying a
 * control that holds the mouse capture releases the capture.
 */
#include "WindowFixture.h"

#include "window/WindowControl.h"
#include "window/WindowControlContainer.h"

using WindowTest::TestPanel;
using WindowTest::WindowFixture;

namespace {

// Records the control-relative press position it is handed, so the test can check the translation.
class TestControl : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    void procPaint() override {}
    void procLeftButtonDown(int x, int y) override
    {
        pressX = x;
        pressY = y;
    }

    int pressX = -1;
    int pressY = -1;
};

} // namespace

TEST_F(WindowFixture, ControlsArePlacedByTheirLayoutValuesAndClippedToTheParent)
{
    TestPanel& panel = addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    Window::WindowControlContainer container(panel);
    // Parent right edge 400, bottom edge 70; every case below is traced against these.
    const Window::Rect parent{100, 50, 300, 20};
    container.sourceRect = &parent;
    container.clipRect = &parent;
    container.updateLayout();

    struct Case {
        int x, y, width, height;
        Window::Rect rect;
        Window::Rect clipped;
    };
    // For example, the first case puts x -40 at 400 − 40 = 360 and the bottom at 70 − 2 = 68,
    // giving height 16. The third puts y -30 at 70 − 30 = 40 and clips 390..790 to 390..400.
    const Case cases[] = {
        // From the right edge, ending 2 pixels above the bottom.
        {-40, 2, 36, -2, {360, 52, 36, 16}, {360, 52, 36, 16}},
        // Width 0 stretches to the right edge.
        {10, 0, 0, 0, {110, 50, 290, 20}, {110, 50, 290, 20}},
        // Larger than the parent: full rectangle, clipped area.
        {-10, -30, 400, 40, {390, 40, 400, 40}, {390, 50, 10, 20}},
        // Outside: an empty area on the parent's edge.
        {400, 0, 10, 10, {500, 50, 10, 10}, {400, 50, 0, 10}},
    };
    for (const Case& c : cases) {
        TestControl control(container, c.x, c.y, c.width, c.height);
        EXPECT_EQ(control.rect, c.rect) << c.x << "," << c.y;
        EXPECT_EQ(control.clippedRect, c.clipped) << c.x << "," << c.y;
        EXPECT_EQ(control.depth, 201);
    }
    // Each loop control is destroyed at the end of its iteration and takes itself out of the
    // container's list.
    EXPECT_TRUE(container.controls.empty());
}

TEST_F(WindowFixture, AClippedControlGetsCoordinatesOfItsFullRectangle)
{
    TestPanel& panel = addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    resizeClient(400, 300);
    Window::WindowControlContainer container(panel);
    TestControl control(container, 10, 10, 100, 50);
    // Scrolled so that the control starts 30 pixels left of the panel.
    container.offsetX = 40;
    container.updateLayout();
    ASSERT_EQ(control.rect.x, panel.rect.x - 30);
    ASSERT_EQ(control.clippedRect.x, panel.rect.x);

    send(WM_MOUSEMOVE, panel.rect.x + 5, panel.rect.y + 20);
    send(WM_LBUTTONDOWN, panel.rect.x + 5, panel.rect.y + 20, MK_LBUTTON);
    send(WM_LBUTTONUP, panel.rect.x + 5, panel.rect.y + 20);
    // The press at panel x + 5 lies 35 pixels into a rectangle that starts at panel x − 30; y
    // gives 20 − 10 = 10.
    EXPECT_EQ(control.pressX, 35);
    EXPECT_EQ(control.pressY, 10);
}

TEST_F(WindowFixture, ADestroyedControlIsNeverHitAgain)
{
    TestPanel& panel = addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    resizeClient(400, 300);
    Window::WindowControlContainer container(panel);
    auto control = std::make_unique<TestControl>(container, 10, 10, 100, 50);
    send(WM_MOUSEMOVE, panel.rect.x + 20, panel.rect.y + 20);
    send(WM_LBUTTONDOWN, panel.rect.x + 20, panel.rect.y + 20, MK_LBUTTON);
    auto* mouse = System::Singleton<Window::WindowMouseService>::find();
    EXPECT_EQ(mouse->getPress().getCaptured(), control.get());
    // Destroying the captured control clears the capture at once, so the following move and
    // release reach no freed control.
    control.reset();
    EXPECT_EQ(mouse->getPress().getCaptured(), nullptr);
    send(WM_MOUSEMOVE, panel.rect.x + 25, panel.rect.y + 20, MK_LBUTTON);
    send(WM_LBUTTONUP, panel.rect.x + 25, panel.rect.y + 20);
}
