/*
 * Drives the window service through a fixture that owns the main window and the test panels, and
 * checks placement both as numbers and as sampled client pixels. Panels are added with layout
 * fractions and an area index. The service then either lays them out when the client is resized,
 * or is asked directly to normalize or reorder them. The checks cover the main window's first
 * frame, the default tiling and its separators, and the background shown with every panel hidden.
 * They also cover normalizing bad fractions, moving a panel within its area, and id numbers that
 * survive a panel's removal.
 */
#include "ClientPicture.h"
#include "WindowFixture.h"

#include <cmath>

using WindowTest::ClientPicture;
using WindowTest::TestPanel;
using WindowTest::WindowFixture;

namespace {

struct Expected {
    int panel; // index in the order addDefaultPanels builds them
    Window::Rect rect;
};

} // namespace

TEST_F(WindowFixture, TheMainWindowOpensAtItsDefaultSizeWithTheTitle)
{
    RECT frame;
    ::GetWindowRect(mainWindow(), &frame);
    EXPECT_EQ(frame.right - frame.left, 1280);
    EXPECT_EQ(frame.bottom - frame.top, 720);
    wchar_t title[64];
    ::GetWindowTextW(mainWindow(), title, 64);
    EXPECT_STREQ(title, L"Sorvel Layrix2");
    wchar_t className[64];
    ::GetClassNameW(mainWindow(), className, 64);
    EXPECT_STREQ(className, L"sorvel2Manager");
    EXPECT_TRUE(::IsWindowVisible(mainWindow()));
}

TEST_F(WindowFixture, DefaultPanelsTileTheDockingSpaceWithSeparators)
{
    addDefaultPanels();
    resizeClient(1280, 720);
    EXPECT_EQ(service().getDockWidth(), 1283);
    EXPECT_EQ(service().getDockHeight(), 701);

    // The right area shares its height between the visible panels; the hidden colour panel
    // takes no place.
    const Expected expected[] = {
        {0, {257, 490, 765, 206}},  // edit, stretched under the preview
        {1, {1027, 300, 252, 396}}, // object settings
        {2, {257, 0, 765, 485}},    // preview
        {4, {1, 490, 251, 206}},    // scene list
        {5, {1027, 0, 252, 295}},   // object list
        {6, {1, 0, 251, 485}},      // explorer
    };
    for (const Expected& e : expected) {
        // Streaming the index makes a failed comparison name the panel it concerns.
        EXPECT_EQ(panels_[e.panel]->rect, e.rect) << e.panel;
    }

    const ClientPicture picture(mainWindow(), 1280, 720);
    EXPECT_EQ(picture.at(100, 100), 0x202020u); // inside the explorer: Background
    // Panels sit 5 pixels apart: the explorer starts at x 1 with width 251 and the preview at x
    // 257, so x 252 falls on the explorer's frame and x 254 on the separator.
    EXPECT_EQ(picture.at(254, 100), 0x101010u); // between explorer and preview: WindowSeparator
    EXPECT_EQ(picture.at(252, 100), 0x3c3c3cu); // the explorer's frame: WindowBorder
    EXPECT_EQ(picture.at(100, 487), 0x101010u); // between explorer and scene list
    EXPECT_EQ(picture.at(640, 710), 0x2a2a2au); // the footer
    // Writes the sampled picture as main-window.png in the executable's folder.
    picture.savePng(WindowTest::exeFolder() / L"main-window.png");
}

TEST_F(WindowFixture, WithEveryPanelHiddenTheDockingSpaceIsBackground)
{
    addDefaultPanels();
    for (auto& panel : panels_) {
        // Every panel is hidden before the resize, so the layout has nothing to place.
        panel->layout.hide = 1;
    }
    resizeClient(640, 480);
    const ClientPicture picture(mainWindow(), 640, 480);
    EXPECT_EQ(picture.at(320, 200), 0x202020u);
    // Column 0 keeps the border colour and the bottom rows keep the footer even with nothing
    // docked.
    EXPECT_EQ(picture.at(0, 200), 0x3c3c3cu);
    EXPECT_EQ(picture.at(320, 470), 0x2a2a2au);
}

TEST_F(WindowFixture, NormalizingStacksEachAreaAndSharesTheSpaceBetweenAreas)
{
    // Overlapping and out-of-range fractions as a hand-edited settings file may hold them.
    TestPanel& a = addPanel(L"a", "Window.a", {0.0f, 0.5f, 0.3f, 1.2f, 0, true});
    TestPanel& b = addPanel(L"b", "Window.b", {-0.1f, 0.0f, 0.3f, 0.6f, 0, true});
    TestPanel& c = addPanel(L"c", "Window.c", {0.3f, 0.0f, 1.0f, 1.0f, 4, true});
    service().normalizeLayout();
    const auto fractions = [](const TestPanel& p) {
        return std::vector<float>{p.layout.left, p.layout.top, p.layout.right, p.layout.bottom};
    };
    // b is centred higher: it comes first, each keeps its share of the stack.
    const auto matches = [](const std::vector<float>& got, const std::vector<float>& want) {
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::fabs(got[i] - want[i]) > 1e-5f) {
                return false;
            }
        }
        return true;
    };
    // Clamped to 0..1, b spans 0 to 0.6 and a spans 0.5 to 1. Their heights 0.6 and 0.5 sum to
    // 1.1, so each is divided by 1.1. b, centred at 0.3 against a's 0.75, goes on top, so b ends
    // and a starts at 0.6/1.1.
    EXPECT_TRUE(matches(fractions(b), {0.0f, 0.0f, 0.3f, 0.6f / 1.1f}));
    EXPECT_TRUE(matches(fractions(a), {0.0f, 0.6f / 1.1f, 0.3f, 1.0f}));
    // c is alone in its area and already lies inside 0..1, so it stays as given.
    EXPECT_TRUE(matches(fractions(c), {0.3f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(WindowFixture, AMovedPanelGoesFirstOrLastInItsArea)
{
    TestPanel& a = addPanel(L"a", "Window.a", {0.0f, 0.0f, 0.2f, 0.2f, 0, true});
    TestPanel& b = addPanel(L"b", "Window.b", {0.0f, 0.2f, 0.2f, 0.5f, 0, true});
    TestPanel& c = addPanel(L"c", "Window.c", {0.0f, 0.5f, 0.2f, 1.0f, 0, true});
    addPanel(L"d", "Window.d", {0.2f, 0.0f, 1.0f, 1.0f, 4, true});
    // c keeps its 0.5 height when moved, so at the front it ends at 0.5 and at the back it starts
    // at 0.5, while a and b keep their order.
    service().moveClientToFirst(&c);
    std::vector<Window::WindowClient*> order = service().getAreaClients(0);
    EXPECT_EQ(order, (std::vector<Window::WindowClient*>{&c, &a, &b}));
    EXPECT_NEAR(c.layout.bottom, 0.5f, 1e-5f);
    service().moveClientToLast(&c);
    order = service().getAreaClients(0);
    EXPECT_EQ(order, (std::vector<Window::WindowClient*>{&a, &b, &c}));
    EXPECT_NEAR(c.layout.top, 0.5f, 1e-5f);
}

TEST_F(WindowFixture, PanelIdsKeepTheirNumbersAcrossRebuilds)
{
    addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    addPanel(L"b", "Window.b", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    // Destroying panel a must leave its id entry without a client and drop it from the docked
    // list. Re-adding the same name then reuses number 0.
    panels_.erase(panels_.begin());
    EXPECT_EQ(service().getClientIds().at(L"a").client, nullptr);
    EXPECT_EQ(service().getDockedClients().size(), 1u);
    TestPanel& again = addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    EXPECT_EQ(service().getClientIds().at(L"a").number, 0);
    EXPECT_EQ(service().getClientIds().at(L"a").client, &again);
    EXPECT_EQ(service().getClientIds().at(L"b").number, 1);
}
