/*
 * Drags the lines between docked panels of the default first-start layout in a 1280 x 720 client
 * and checks the layout fractions that result. It covers moving every panel that touches a line
 * and stopping at a 24-pixel minimum width. It also covers restoring the line when the mouse
 * returns to its press point, and swapping neighbours when one is pushed past the other. Each swap
 * changes the area's client order and the set of drag clients.
 */
#include "WindowFixture.h"

using WindowTest::TestPanel;
using WindowTest::WindowFixture;

namespace {

// The values index panels_ and follow the order in which addDefaultPanels builds the panels.
enum Panel { EditPanel, SettingPanel, PreviewPanel, ColorPanel, SceneListPanel, ObjectListPanel, ExplorerPanel };

} // namespace

TEST_F(WindowFixture, DraggingTheLeftAreaLineMovesEveryPanelOnIt)
{
    addDefaultPanels();
    resizeClient(1280, 720);
    // Between the explorer (right edge 252) and the preview (left edge 257).
    dragMouse(254, 200, 254 + 128, 200);
    // The layout is a fraction of the docking space, which is 3 pixels wider than the client (1283
    // for 1280): 0.2 + 128 / 1283 ≈ 0.2998.
    const float moved = 0.2f + 128.0f / 1283.0f;
    for (const Panel panel : {ExplorerPanel, SceneListPanel}) {
        EXPECT_NEAR(panels_[panel]->layout.right, moved, 1e-3f) << panel;
    }
    for (const Panel panel : {PreviewPanel, EditPanel}) {
        EXPECT_NEAR(panels_[panel]->layout.left, moved, 1e-3f) << panel;
    }
    // The explorer starts 251 pixels wide and grows by exactly the 128 pixels dragged.
    EXPECT_EQ(panels_[ExplorerPanel]->rect.width, 251 + 128);
    EXPECT_TRUE(service().getDragClients().empty());
}

TEST_F(WindowFixture, ADragStopsWhereTheNarrowestPanelKeeps24Pixels)
{
    addDefaultPanels();
    resizeClient(1280, 720);
    // The 10000-pixel push is far past any limit, so the line stops where the explorer and the
    // scene list keep 24 pixels: 24 / 1283 ≈ 0.0187.
    dragMouse(254, 200, 254 - 10000, 200);
    EXPECT_NEAR(panels_[ExplorerPanel]->layout.right, 24.0f / 1283.0f, 1e-5f);
    EXPECT_NEAR(panels_[SceneListPanel]->layout.right, 24.0f / 1283.0f, 1e-5f);
    EXPECT_NEAR(panels_[PreviewPanel]->layout.left, 24.0f / 1283.0f, 1e-5f);
}

TEST_F(WindowFixture, MovingTheMouseBackToThePressPointRestoresTheLine)
{
    addDefaultPanels();
    resizeClient(1280, 720);
    send(WM_MOUSEMOVE, 254, 200);
    send(WM_LBUTTONDOWN, 254, 200, MK_LBUTTON);
    send(WM_MOUSEMOVE, 300, 200, MK_LBUTTON);
    // The press on the line collected the four panels touching it: the explorer and scene list on
    // the left, the preview and edit panels on the right.
    EXPECT_EQ(service().getDragClients().size(), 4u);
    send(WM_MOUSEMOVE, 254, 200, MK_LBUTTON);
    send(WM_LBUTTONUP, 254, 200);
    EXPECT_NEAR(panels_[ExplorerPanel]->layout.right, 0.2f, 1e-5f);
}

TEST_F(WindowFixture, PushingAPanelPastItsNeighbourSwapsThemInTheArea)
{
    addDefaultPanels();
    resizeClient(1280, 720);
    // The line between the object list (bottom edge 295) and the object settings (top 300).
    const float objectListBottom = panels_[ObjectListPanel]->layout.bottom;
    // Dragging above the client area pushes the object settings past the object list. The settings
    // panel takes the top slot ending at the list's old bottom edge, and the list takes the rest.
    dragMouse(1100, 297, 1100, -50);
    EXPECT_NEAR(panels_[SettingPanel]->layout.top, 0.0f, 1e-5f);
    EXPECT_NEAR(panels_[SettingPanel]->layout.bottom, objectListBottom, 1e-5f);
    EXPECT_NEAR(panels_[ObjectListPanel]->layout.top, objectListBottom, 1e-5f);
    EXPECT_NEAR(panels_[ObjectListPanel]->layout.bottom, 1.0f, 1e-5f);
    // Area 1's order itself is swapped; the hidden colour panel does not appear in it.
    EXPECT_EQ(service().getAreaClients(1),
              (std::vector<Window::WindowClient*>{panels_[SettingPanel].get(), panels_[ObjectListPanel].get()}));
}

TEST_F(WindowFixture, ASwapInTheMiddleOfAStackContinuesOnTheNewEdge)
{
    TestPanel& a = addPanel(L"a", "Window.a", {0.0f, 0.0f, 0.3f, 0.3f, 0, true});
    TestPanel& b = addPanel(L"b", "Window.b", {0.0f, 0.3f, 0.3f, 0.6f, 0, true});
    TestPanel& c = addPanel(L"c", "Window.c", {0.0f, 0.6f, 0.3f, 1.0f, 0, true});
    addPanel(L"d", "Window.d", {0.3f, 0.0f, 1.0f, 1.0f, 4, true});
    resizeClient(1000, 629); // docking space 1003 x 610
    // The line between b and c, pushed above b's top: c takes b's place and the drag goes on
    // along c's new top edge, between a and c.
    const int line = c.rect.y - 2;
    send(WM_MOUSEMOVE, 100, line);
    send(WM_LBUTTONDOWN, 100, line, MK_LBUTTON);
    send(WM_MOUSEMOVE, 100, line - 60, MK_LBUTTON);
    // Passing b's top triggers the swap; the same drag then continues on the edge between a and c.
    send(WM_MOUSEMOVE, 100, b.rect.y - 10, MK_LBUTTON);
    EXPECT_EQ(service().getAreaClients(0), (std::vector<Window::WindowClient*>{&a, &c, &b}));
    EXPECT_EQ(service().getDragClients(), (std::vector<Window::WindowClient*>{&a, &c}));
    send(WM_LBUTTONUP, 100, b.rect.y - 10);
}
