/*
 * Checks the display menu of the running program. The zoom step arithmetic is checked on its own.
 * Inside the program, the checks cover the window items, switches and zoom commands, and the
 * caption of a media explorer item. Commands are found by caption through every submenu and run
 * through the window service. Their check marks are read after updateMenuState refreshes the menu.
 */
#include "preview/PreviewProgram.h"

#include "component/explorer/ExplorerComponent.h"
#include "menu/DisplayMenu.h"
#include "render/context/DisplaySettings.h"

namespace ComponentTest {
namespace {

// The command of the first item with the caption, searched through the submenus; 0 when absent.
UINT findCommand(HMENU menu, const std::wstring& caption)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        // The brace sets cbSize, which the call needs before it fills anything.
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // One character short of the buffer, so the text always stays terminated.
        info.cch = 255;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // Text after a tab is the shortcut shown beside the caption, so it is cut off before
        // comparing.
        const std::wstring shown = std::wstring(text).substr(0, std::wstring(text).find(L'\t'));
        if (info.hSubMenu) {
            // A submenu's own caption is never matched, only the items inside it, and a zero
            // result lets the search go on to the next item.
            if (const UINT found = findCommand(info.hSubMenu, caption)) {
                return found;
            }
        } else if (shown == caption) {
            return info.wID;
        }
    }
    return 0;
}

bool isChecked(HMENU menu, UINT command)
{
    return (::GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

TEST(DisplayMenuMathTest, ZoomStepsContinueFromTheFittedViewAndStayInRange)
{
    struct Case {
        int zoom, fit;
        bool in;
        int expected;
    };
    // Zoom 0 stands for the fitted view, so stepping starts from fit: 37 in gives 41. Other cases
    // step from the zoom itself: 100 gives 110 in and 90 out. 11 out gives 10 rather than 9.9, and
    // 4000 in stays 4000.
    const Case cases[] = {
        {0, 37, true, 41},    {4000, 50, true, 4000}, {11, 50, false, 10}, {10, 50, false, 10},
        {100, 50, true, 110}, {100, 50, false, 90},   {0, 100, false, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Menu::DisplayMenu::stepZoom(c.zoom, c.fit, c.in), c.expected) << c.zoom << " " << c.in;
    }
}

class DisplayMenuTest : public PreviewProgram {};

TEST_F(DisplayMenuTest, WindowItemsToggleTheirWindowsAndTheSwitchesFollowTheSettings)
{
    run([&] {
        Window::WindowService& windows = System::Singleton<Window::WindowService>::get();
        const HMENU menu = windows.displayMenu.getHandle();
        // The windows in the order they were built, the preview among them.
        for (const wchar_t* caption :
             {L"レイヤー編集", L"オブジェクト設定", L"プレビュー編集", L"ログ表示", L"メディアエクスプローラー:1",
              L"WindowSize", L"200%", L"ズームイン", L"プレビュー再生・一時停止"}) {
            // Each caption must be found somewhere in the menu.
            EXPECT_NE(findCommand(menu, caption), 0u) << System::wideToUtf8(caption);
        }
        const UINT timeline = findCommand(menu, L"レイヤー編集");
        // Check marks are set by updateMenuState, so it runs before each check is read.
        windows.updateMenuState();
        EXPECT_TRUE(isChecked(menu, timeline));
        const Window::Rect before = preview().rect;
        // Running the command hides the timeline window.
        ASSERT_TRUE(windows.runCommand(static_cast<int32_t>(timeline)));
        windows.updateMenuState();
        EXPECT_FALSE(isChecked(menu, timeline));
        // The main window is laid out again: the preview above the timeline grows into its place,
        // and gives room back when the timeline returns.
        const Window::Rect hidden = preview().rect;
        EXPECT_GT(hidden.height, before.height);
        ASSERT_TRUE(windows.runCommand(static_cast<int32_t>(timeline)));
        windows.updateMenuState();
        EXPECT_TRUE(isChecked(menu, timeline));
        EXPECT_LT(preview().rect.height, hidden.height);

        const UINT grid = findCommand(menu, L"グリッド(XY軸)の表示");
        EXPECT_FALSE(isChecked(menu, grid));
        ASSERT_TRUE(windows.runCommand(static_cast<int32_t>(grid)));
        windows.updateMenuState();
        EXPECT_TRUE(isChecked(menu, grid));
        // The menu switch writes the grid setting, which reads 1 once on.
        EXPECT_EQ(System::Singleton<Render::DisplaySettings>::get().gridXY, 1);

        ASSERT_TRUE(windows.runCommand(static_cast<int32_t>(findCommand(menu, L"200%"))));
        EXPECT_EQ(preview().displayZoom, 200);
        ASSERT_TRUE(windows.runCommand(static_cast<int32_t>(findCommand(menu, L"ズームイン"))));
        // Zoom in from 200 gives 220, a step from the current zoom rather than the fitted one.
        EXPECT_EQ(preview().displayZoom, 220);

        const UINT meter = findCommand(menu, L"音量レベルメーターの表示");
        ASSERT_TRUE(windows.runCommand(static_cast<int32_t>(meter)));
        // The level meter starts shown, so one run hides it.
        windows.updateMenuState();
        EXPECT_FALSE(isChecked(menu, meter));
        EXPECT_FALSE(preview().levelMeter.visible);
    });
}

std::wstring menuText(HMENU menu, UINT command)
{
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, command, text, 256, MF_BYCOMMAND);
    return text;
}

TEST_F(DisplayMenuTest, AnExplorerItemNamesTheBookmarkOrTheFolderItsWindowShows)
{
    run([&] {
        Window::WindowService& windows = System::Singleton<Window::WindowService>::get();
        const HMENU menu = windows.displayMenu.getHandle();
        const std::wstring title = L"メディアエクスプローラー:1";
        const UINT item = findCommand(menu, title);
        ASSERT_NE(item, 0u);
        // The item's window is looked up by the same title to reach its explorer.
        auto* explorer = dynamic_cast<Component::ExplorerComponent*>(windows.getClientIds().at(title).client);
        ASSERT_NE(explorer, nullptr);
        // Bookmarks are kept by the class rather than by the window, as these static calls show,
        // so the test clears them at the end.
        Component::ExplorerComponent::putBookmark({L"素材 & 音", L"C:\\clips"});
        Component::ExplorerComponent::putBookmark({L"other", L"C:\\clips\\old"});

        struct Case {
            const wchar_t* folder;
            const wchar_t* shown;
        };
        // The "&" of a name is doubled, so that the menu draws it rather than underlining the next letter.
        const Case cases[] = {
            {L"C:\\clips", L"素材 && 音"},
            {L"C:\\clips\\new", L"C:\\clips\\new"},
            {L"C:\\clips\\old", L"other"},
            {L"", L"メディアエクスプローラー:1"},
        };
        for (const Case& c : cases) {
            // Where the view has navigated to, as the shell's view reports it.
            explorer->view.folderPath = c.folder;
            windows.updateMenuState();
            // A bookmarked folder shows its bookmark's name, any other folder its path, and no
            // folder the window title.
            EXPECT_EQ(menuText(menu, item), c.shown) << System::wideToUtf8(c.folder);
        }
        // A removed bookmark gives the item its folder back the next time the menu opens.
        explorer->view.folderPath = L"C:\\clips";
        Component::ExplorerComponent::removeBookmarks(
            [](const Component::ExplorerComponent::Bookmark& bookmark) { return bookmark.path == L"C:\\clips"; });
        windows.updateMenuState();
        EXPECT_EQ(menuText(menu, item), L"C:\\clips");
        // Clearing keeps these bookmarks from reaching other tests.
        Component::ExplorerComponent::getBookmarks().clear();
    });
}

} // namespace
} // namespace ComponentTest
