/*
 * Checks that Window::replaceClient<HeldPanel> rebuilds a held panel in place. It expects one more
 * build, a single live instance, the new panel shown with a positive width despite its hidden
 * first layout, and exactly one docked entry pointing at the new panel.
 */
#include "window/ReplaceClient.h"
#include "WindowFixture.h"

#include <algorithm>

using WindowTest::TestPanel;
using WindowTest::WindowFixture;

namespace {

// A panel held as the process's one, as the real panels are; hidden in its first layout.
class HeldPanel : public TestPanel {
public:
    HeldPanel() : TestPanel(L"色設定", "Window.setting.color", {0.8f, 0.7f, 1.0f, 1.0f, 1, false}, 1) { ++builds; }

    static inline int builds = 0;
};

} // namespace

TEST_F(WindowFixture, AReplacedPanelIsBuiltAgainShownAndKeepsItsHolders)
{
    resizeClient(800, 600);
    // The counter is static and outlives each test, so it is zeroed before the holder builds the
    // first panel; 2 afterwards means one build by the holder and one by the replace.
    HeldPanel::builds = 0;
    System::SingletonHolder<HeldPanel> holder;
    ASSERT_TRUE(System::Singleton<HeldPanel>::get().isHidden());

    Window::replaceClient<HeldPanel>();

    HeldPanel* panel = System::Singleton<HeldPanel>::find();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(HeldPanel::builds, 2);
    EXPECT_EQ(System::Singleton<HeldPanel>::count, 1);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_GT(panel->rect.width, 0);
    const auto& clients = service().getDockedClients();
    EXPECT_EQ(std::count(clients.begin(), clients.end(), panel), 1) << "the new panel alone is docked";
}
