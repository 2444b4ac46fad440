/*
 * Tests the explorer windows docked in the main window, driven by place, build and the shared
 * bookmark list. place writes one window's section into the main settings store, and build then
 * constructs that many ExplorerWindows and lays out the main window, so each place call must come
 * before the build that should use it. The bookmark list is static and shared by all windows. Its
 * file is read when at least one window is built and written when those windows are destroyed,
 * which is why the fixture clears the list at both ends and the tests reset windows_ before
 * reading the file. Real-input helpers send keys and clicks through the system queue and read the
 * shown menu and dialog back.
 */
#include "../ServiceLoop.h"

#include "../../window/MenuFixture.h"
#include "../../window/MenuItems.h"

#include "component/explorer/ExplorerComponent.h"
#include "control/ControlFonts.h"
#include "system/Exception.h"
#include "system/Text.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Component::ExplorerComponent;
using ProgramTest::UiCalls;
using ProgramTest::waitFor;
using WindowTest::RealInput;

// Explorer windows over the main window, their places stored before they are built.
class ExplorerWindowFixture : public WindowTest::MenuFixture {
protected:
    ExplorerWindowFixture()
    {
        // The fonts holder is made before any window and released after them in the destructor, so
        // the windows never outlive it.
        fonts_.emplace(L"IPAGothic");
        // Bookmarks are a static list shared by every explorer window, so entries left by an
        // earlier test are dropped here.
        ExplorerComponent::getBookmarks().clear();
        // A fixed client size gives the fractions that place stores the same pixel base in every
        // test.
        resizeClient(900, 600);
    }
    ~ExplorerWindowFixture() override
    {
        // Destroying the windows is what writes the bookmark file, so they go first, before the
        // fonts and before the list is emptied.
        windows_.reset();
        fonts_.reset();
        ExplorerComponent::getBookmarks().clear();
    }

    // Window n (from 1) over the rows [top, bottom) of the main window.
    void place(int number, float top, float bottom, const std::wstring& folder)
    {
        // Example: place(2, 0.5f, 1.0f, path) fills section "Window.explorer:2" with the full
        // width (left 0, right 1) and the lower half, top written by std::to_string as "0.500000";
        // hide is "0" so the window makes its browser, and the folder is stored as UTF-8.
        System::IniFile& store = settings().getMainStore();
        const std::string section = "Window.explorer:" + std::to_string(number);
        store.getValue(section, "area").text = "0";
        store.getValue(section, "left").text = "0";
        store.getValue(section, "right").text = "1";
        store.getValue(section, "top").text = std::to_string(top);
        store.getValue(section, "bottom").text = std::to_string(bottom);
        store.getValue(section, "hide").text = "0";
        store.getValue(section, "FolderPath").text = System::wideToUtf8(folder);
    }

    void build(int count)
    {
        // The windows are constructed here from their sections, and the layout pass gives every
        // control its rect before the tests read rect or clippedRect.
        windows_.emplace(count);
        service().updateLayout();
    }

    static Setting::SettingService& settings() { return System::Singleton<Setting::SettingService>::get(); }
    // index counts from 0 while section numbers and titles count from 1, so explorer(0) is window
    // 1.
    ExplorerComponent& explorer(size_t index) { return (*windows_)[index]; }

    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::optional<Component::ExplorerWindows> windows_;
};

TEST_F(ExplorerWindowFixture, EachWindowHasItsNumberedTitleAndSectionAndNoneFloats)
{
    // Zero windows as well as one and three; windows_ is reset at the end of each round so the
    // next build starts empty.
    for (const int count : {0, 1, 3}) {
        // Hidden: no browser is made.
        for (int number = 1; number <= count; ++number) {
            settings().getMainStore().getValue("Window.explorer:" + std::to_string(number), "hide").text = "1";
        }
        build(count);
        // As many windows as asked for, hidden ones included.
        ASSERT_EQ(windows_->size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::wstring number = std::to_wstring(i + 1);
            // The title ends with the window's number from 1, e.g. ":3" for index 2.
            EXPECT_EQ(std::wstring(explorer(i).windowId), L"メディアエクスプローラー:" + number);
            EXPECT_EQ(explorer(i).layout.getSectionName(), "Window.explorer:" + std::to_string(i + 1));
            EXPECT_EQ(explorer(i).kind, Window::WindowClient::KindDockedOnly);
            EXPECT_EQ(explorer(i).backButton.toolTipText, L"前に戻る");
            EXPECT_EQ(explorer(i).bookmarkButton.toolTipText, L"ブックマークを表示");
            std::string message;
            // A docked-only window throws System::Exception here; if nothing is thrown, message
            // stays empty, find returns npos and the failure prints the empty text.
            try {
                explorer(i).recreateClient();
            } catch (const System::Exception& error) {
                message = error.what();
            }
            EXPECT_NE(message.find("not support floating window"), std::string::npos) << message;
        }
        windows_.reset();
    }
}

TEST_F(ExplorerWindowFixture, OnlyTheFirstWindowReadsAndWritesTheBookmarkFile)
{
    // The bookmark file sits in the temporary install's data folder and starts with one entry,
    // bookmark.0.
    const std::filesystem::path file = install_.data() / L"explorer.ini";
    TempInstall::write(file, "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n");
    // Window 1 is hidden so that build(1) below makes no browser; build(0) has no window to read
    // the section.
    settings().getMainStore().getValue("Window.explorer:1", "hide").text = "1";
    build(0);
    // With no window the file is not read, so the list stays empty.
    EXPECT_TRUE(ExplorerComponent::getBookmarks().empty()) << "no window, no reading";
    ExplorerComponent::putBookmark({L"b", L"C:\\b"});
    // Destroying zero windows writes nothing, so the entry added above never reaches the file.
    windows_.reset();
    EXPECT_EQ(TempInstall::read(file), "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n") << "nor writing";

    // Drops the b entry added above so the read below starts from an empty list.
    ExplorerComponent::getBookmarks().clear();
    build(1);
    // Reading gives exactly the file's one entry, a.
    ASSERT_EQ(ExplorerComponent::getBookmarks().size(), 1u);
    ExplorerComponent::putBookmark({L"b", L"C:\\b"});
    windows_.reset();
    // On destruction the whole list is written back in order: a as bookmark.0 and the added b as
    // bookmark.1, each line ending in CRLF.
    EXPECT_EQ(TempInstall::read(file),
              "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n[bookmark.1]\r\nname=b\r\npath=C:\\b\r\n");
}

// The path box and the bookmark button start right of the up button at every panel width, down
// to panels narrower than the header's buttons.
TEST_F(ExplorerWindowFixture, ThePathRowKeepsRightOfTheHeaderButtonsAtEveryWidth)
{
    // Fractions of the main window's width for the panel's right edge, from the full width down to
    // a hundredth of it, narrower than the header's buttons.
    for (const float right : {1.0f, 0.3f, 0.12f, 0.08f, 0.04f, 0.01f}) {
        // The previous round's window goes first so that build reads the changed right edge.
        windows_.reset();
        // place rewrites the whole section, after which only right is changed.
        place(1, 0.0f, 1.0f, L"");
        settings().getMainStore().getValue("Window.explorer:1", "right").text = std::to_string(right);
        build(1);
        const ExplorerComponent& window = explorer(0);
        // The header's buttons end at the right edge of the up button; both controls below must
        // start at or after it.
        const int headerEnd = window.upButton.rect.x + window.upButton.rect.width;
        for (const Window::WindowControl* control :
             {static_cast<const Window::WindowControl*>(&window.pathBox),
              static_cast<const Window::WindowControl*>(&window.bookmarkButton)}) {
            // clippedRect is the part actually shown; a width of 0 means the control is hidden
            // completely, which passes.
            const Window::Rect& shown = control->clippedRect;
            EXPECT_TRUE(shown.width == 0 || shown.x >= headerEnd)
                << "panel width " << window.rect.width << ": starts at " << shown.x << " before " << headerEnd;
        }
        const Window::Rect& box = window.pathBox.clippedRect;
        const Window::Rect& bookmark = window.bookmarkButton.clippedRect;
        // When both are shown, the box ends at or before the bookmark button, so they never
        // overlap.
        EXPECT_TRUE(box.width == 0 || bookmark.width == 0 || box.x + box.width <= bookmark.x)
            << "panel width " << window.rect.width;
    }
}

// The text typed as characters, one key press each.
void typeText(const std::wstring& text)
{
    // Each UTF-16 unit goes as a KEYEVENTF_UNICODE press and release carrying the unit in wScan,
    // so characters such as ':' and '\' arrive with no virtual key and whatever the keyboard
    // layout.
    for (const wchar_t character : text) {
        INPUT input[2]{};
        input[0].type = INPUT_KEYBOARD;
        input[0].ki.wScan = character;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        // The release is a copy of the press with KEYEVENTF_KEYUP added.
        input[1] = input[0];
        input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        ::SendInput(2, input, sizeof(INPUT));
    }
    // Pumps so the queued characters reach the box before the caller's next key.
    RealInput::pump(50);
}

POINT centreOnScreen(const Window::WindowControl& control)
{
    // rect is in the client coordinates of control.hwnd and the centre uses integer halves, e.g. x
    // 10 and width 101 give 60; ClientToScreen then turns it into the screen point a click needs.
    POINT point{control.rect.x + control.rect.width / 2, control.rect.y + control.rect.height / 2};
    ::ClientToScreen(control.hwnd, &point);
    return point;
}

// A right click on the control opens the window's menu; the item of the caption is clicked.
// Returns whether the item was enabled, or nullopt when the menu did not show.
std::optional<bool> chooseFromContextMenu(POINT at, const std::wstring& caption)
{
    RealInput::clickAt(at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    const HWND popup = WindowTest::MenuPopups::waitForAnyPopup();
    // Each lookup is skipped once an earlier one failed, so a missing popup or item ends in
    // position -1.
    const HMENU menu = popup != nullptr ? WindowTest::MenuPopups::shownMenu(popup) : nullptr;
    const int position = menu != nullptr ? ProgramTest::itemPosition(menu, caption) : -1;
    RECT item{};
    // GetMenuItemRect gives the item's screen rectangle; without it nothing can be clicked, so
    // Escape closes whatever opened and nullopt is returned.
    if (position < 0 || !::GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item)) {
        RealInput::pressKeys({}, VK_ESCAPE);
        return std::nullopt;
    }
    // An item counts as enabled when MF_GRAYED is clear in its state.
    const bool enabled = (::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_GRAYED) == 0;
    // The add and remove bookmark items are checked against each other: whichever caption is asked
    // for, the other one must be in the opposite state.
    const int other = ProgramTest::itemPosition(menu, caption == L"ブックマークに追加" ? L"ブックマークから削除"
                                                                                       : L"ブックマークに追加");
    const bool otherEnabled = (::GetMenuState(menu, static_cast<UINT>(other), MF_BYPOSITION) & MF_GRAYED) == 0;
    EXPECT_NE(enabled, otherEnabled) << "exactly one of the bookmark items is enabled";
    // An enabled item is clicked at the centre of its rect; a disabled one is left and the menu
    // closed with Escape, so no popup stays open for the next step.
    if (enabled) {
        RealInput::clickAt(WindowTest::centreOf(item));
    } else {
        RealInput::pressKeys({}, VK_ESCAPE);
    }
    return enabled;
}

using RealInputExplorerWindowTest = ExplorerWindowFixture;

// The smoke test of the explorer's view (our own list under Wine): it browses a temporary folder
// in two windows.
TEST_F(RealInputExplorerWindowTest, ABookmarkAddedInOneWindowRenamesThePathBoxOfTheOther)
{
    // A folder with one subfolder inside the temporary install, so going up from it lands in the
    // install's data folder.
    const std::filesystem::path folder = install_.data() / L"clips";
    std::filesystem::create_directories(folder / L"inner");
    // Window 1 covers the top half with no folder, window 2 the bottom half already showing the
    // folder.
    place(1, 0.0f, 0.5f, L"");
    place(2, 0.5f, 1.0f, folder.wstring());
    build(2);
    // The main window is brought to the front so that the sent input reaches it.
    RealInput::bringToFront(mainWindow());
    // Filled inside the loop and checked after it ends, since the two waits that set them do not
    // assert.
    std::wstring afterUp;
    std::wstring afterBack;
    // Inside the loop, component state is read only through ui.get, which runs the given lambda
    // and hands back its value.
    ComponentTest::runServiceLoop([&](const UiCalls& ui) {
        const auto folderOf = [&ui, this](size_t index) {
            return ui.get<std::wstring>([this, index] { return explorer(index).view.folderPath; });
        };
        const auto shownIn = [&ui, this](size_t index) {
            return ui.get<std::wstring>([this, index] { return explorer(index).pathBox.text; });
        };
        // A path typed into the first window's box and Enter.
        RealInput::clickAt(ui.get<POINT>([this] { return centreOnScreen(explorer(0).pathBox); }));
        // End, then Shift+Home, selects the whole text of the box so the typed path replaces it.
        RealInput::pressKeys({}, VK_END);
        RealInput::pressKeys({VK_SHIFT}, VK_HOME);
        typeText(folder.wstring());
        RealInput::pressKeys({}, VK_RETURN);
        // Window 2 already shows the folder, so after Enter both boxes hold the same path.
        ASSERT_TRUE(waitFor([&] { return folderOf(0) == folder.wstring(); })) << System::wideToUtf8(folderOf(0));
        EXPECT_EQ(shownIn(0), folder.wstring());
        EXPECT_EQ(shownIn(1), folder.wstring());

        // Added under a name typed into the name dialog.
        const POINT header = ui.get<POINT>([this] { return centreOnScreen(explorer(0).backButton); });
        // The first right click only takes the focus from the path box.
        RealInput::clickAt(header, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        // Waits until the path box has lost the focus before the menu is opened.
        ASSERT_TRUE(waitFor([&] { return !ui.get<bool>([this] { return explorer(0).pathBox.focused; }); }));
        ASSERT_EQ(chooseFromContextMenu(header, L"ブックマークに追加"), std::optional<bool>(true));
        // Choosing add opens the name dialog over the main window.
        const HWND dialog = ProgramTest::waitForDialog(mainWindow());
        ASSERT_NE(dialog, nullptr) << "the name dialog";
        wchar_t title[64] = {};
        ::GetWindowTextW(dialog, title, 64);
        EXPECT_EQ(std::wstring(title), L"ブックマークの追加");
        HWND field = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        ASSERT_NE(field, nullptr);
        wchar_t suggested[64] = {};
        ::GetWindowTextW(field, suggested, 64);
        // The suggested name is the folder's last component.
        EXPECT_EQ(std::wstring(suggested), L"clips");
        ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"素材"));
        ProgramTest::pressOk(dialog);
        // Both windows show this folder, so both boxes switch from the path to the bookmark's
        // name.
        EXPECT_TRUE(waitFor([&] { return shownIn(1) == L"素材" && shownIn(0) == L"素材"; }))
            << System::wideToUtf8(shownIn(1));
        // Saves a picture of the whole screen with both windows and their renamed boxes.
        ui.run([this] {
            RECT client{};
            ::GetClientRect(mainWindow(), &client);
            WindowTest::ScreenPicture screen({0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
            screen.save(L"explorer-windows-bookmark.png");
        });

        // Now only removing is offered, and it gives both boxes the folder back.
        ASSERT_EQ(chooseFromContextMenu(header, L"ブックマークに追加"), std::optional<bool>(false));
        ASSERT_EQ(chooseFromContextMenu(header, L"ブックマークから削除"), std::optional<bool>(true));
        // Removing the bookmark puts the path back into the box and empties the static list.
        EXPECT_TRUE(waitFor([&] { return shownIn(1) == folder.wstring(); }));
        EXPECT_TRUE(ExplorerComponent::getBookmarks().empty());

        // Up and back, as far as the shell's view goes along.
        RealInput::clickAt(ui.get<POINT>([this] { return centreOnScreen(explorer(0).upButton); }));
        // These waits time out after 3000 ms without failing; whatever folder is shown then is
        // stored and compared after the loop.
        waitFor([&] { return folderOf(0) != folder.wstring(); }, 3000);
        afterUp = folderOf(0);
        RealInput::clickAt(ui.get<POINT>([this] { return centreOnScreen(explorer(0).backButton); }));
        waitFor([&] { return folderOf(0) == folder.wstring(); }, 3000);
        afterBack = folderOf(0);
    });
    // Up from clips lands in its parent, the install's data folder; back returns to clips.
    EXPECT_EQ(afterUp, install_.data().wstring());
    EXPECT_EQ(afterBack, folder.wstring());
}

} // namespace
