/*
 * Tests the explorer control inside a docked test panel that fills a 640 by 480 main window,
 * hosting the shell's browser unless a seam picks the control's own list. Each test builds the
 * control, lets the container's layout initialize it, and checks navigation, window placement,
 * hiding and fallback. It also checks the settings read from and written back to one IniFile
 * section. navigateCallback collects every folder path reported, so each test can count
 * navigations. Another seam replaces the browser factory, so a failed creation falls back to the
 * folder list.
 */
#include "control/ExplorerControl.h"

#include "control/ControlFonts.h"
#include "support/LogCapture.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/RealInput.h"
#include "window/WindowControlContainer.h"
#include "window/WindowFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using testing::HasSubstr;

namespace {

// Returns the Desktop known folder, or an empty string when the shell gives no path. The returned
// buffer is always freed with CoTaskMemFree, as the API requires.
std::wstring desktopPath()
{
    PWSTR path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    std::wstring text = path != nullptr ? path : L"";
    ::CoTaskMemFree(path);
    return text;
}

RECT windowRect(HWND window)
{
    // Stays all zero if GetWindowRect fails.
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

// A docked panel filling the main window, with the explorer over its whole rectangle; the
// shell's own view unless a test chooses our list.
class ExplorerControlTest : public WindowTest::WindowFixture {
protected:
    explicit ExplorerControlTest(
        Control::ExplorerControl::ViewChoice choice = Control::ExplorerControl::ViewChoice::ShellView)
    {
        // Installed before any control exists, so each control built later reads this view choice.
        view_.emplace(Control::ExplorerControl::viewChoice(), choice);
        // Our list draws its rows in a font the prefix has.
        fonts_.emplace(L"IPAGothic");
        // A fresh folder holding one file, clip.txt, so a list of it has exactly one entry.
        folder_ = install_.install() / L"browse me";
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / L"clip.txt") << "x";
        panel_ = &addPanel(L"エクスプローラー", "Window.explorer:1", {0.0f, 0.0f, 1.0f, 1.0f, 0, true});
        resizeClient(640, 480);
        ::ShowWindow(mainWindow(), SW_SHOW);
        container_ = std::make_unique<Window::WindowControlContainer>(*panel_);
    }
    std::unique_ptr<Control::ExplorerControl> makeControl()
    {
        // The zero rectangle and uninitialized state last until the container's layout places the
        // panel.
        auto control = std::make_unique<Control::ExplorerControl>(*container_, 0, 0, 0, 0, "Explorer.test", store_);
        control->navigateCallback = [this](Control::ExplorerControl& explorer) {
            navigated_.push_back(explorer.folderPath);
        };
        return control;
    }

    // Reads a key from the control's section in the store.
    std::string stored(const std::string& key) { return store_.getValue("Explorer.test", key).text; }

    std::filesystem::path folder_;
    WindowTest::TestPanel* panel_ = nullptr;
    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::unique_ptr<Window::WindowControlContainer> container_;
    System::IniFile store_;
    std::vector<std::wstring> navigated_;
    std::optional<System::SeamInstall<std::optional<Control::ExplorerControl::ViewChoice>>> view_;
};

TEST_F(ExplorerControlTest, TheStoredFolderOpensInTheControlsWindowAndTheViewSettingsAreKept)
{
    Support::LogCapture log;
    store_.getValue("Explorer.test", "FolderPath").text = System::wideToUtf8(folder_.wstring());
    store_.getValue("Explorer.test", "FolderViewMode").text = "1";
    store_.getValue("Explorer.test", "SortColumn").text = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12";
    {
        auto control = makeControl();
        // Construction alone does not create the browser; the first layout does.
        EXPECT_FALSE(control->isInitialized());
        container_->updateLayout();
        ASSERT_TRUE(control->isInitialized());
        // Navigation events arrive inside the browse call.
        ASSERT_EQ(navigated_.size(), 1u);
        EXPECT_EQ(navigated_[0], folder_.wstring());
        const HWND browser = control->getBrowserWindow();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(::GetAncestor(browser, GA_PARENT), control->hwnd);
        EXPECT_EQ(::GetWindowLongPtrW(browser, GWL_STYLE) & WS_BORDER, 0);
        EXPECT_TRUE(::IsWindowVisible(browser));
        RECT placed = windowRect(browser);
        ::MapWindowPoints(nullptr, control->hwnd, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, control->clippedRect.x);
        EXPECT_EQ(placed.top, control->clippedRect.y);
        EXPECT_EQ(placed.right - placed.left, control->clippedRect.width);
        EXPECT_EQ(placed.bottom - placed.top, control->clippedRect.height);

        // Wine's view has no column manager: one warning, however many folders open.
        ASSERT_TRUE(control->navigate(folder_.wstring()));
        const std::vector<std::string> warnings = log.of("WARN");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], HasSubstr("Control::ExplorerControl::getViews"));

        WindowTest::RealInput::pump(300);
        WindowTest::ScreenPicture(windowRect(mainWindow())).save(L"explorer-temp-folder.png");
    }
    // Written back when the control went; what the view could not report stays as stored.
    EXPECT_EQ(System::utf8ToWide(stored("FolderPath")), folder_.wstring());
    EXPECT_EQ(stored("FolderViewMode"), "1");
    EXPECT_EQ(stored("SortColumn"), "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12");
    EXPECT_EQ(stored("FolderIconSize"), "48");
}

TEST_F(ExplorerControlTest, AMissingOrEmptyPathOpensTheDesktop)
{
    auto control = makeControl();
    container_->updateLayout();
    ASSERT_TRUE(control->isInitialized());
    // Nothing stored: the Desktop from the start.
    ASSERT_FALSE(navigated_.empty());
    EXPECT_EQ(navigated_.back(), desktopPath());

    ASSERT_TRUE(control->navigate(folder_.wstring()));
    EXPECT_EQ(control->folderPath, folder_.wstring());
    // A missing subfolder, an absent drive and an empty path each still succeed. Each lands on the
    // Desktop with exactly one navigation.
    for (const std::wstring& path :
         {folder_.wstring() + L"\\missing", std::wstring(L"Z:\\no\\such\\folder"), std::wstring(L"")}) {
        navigated_.clear();
        EXPECT_TRUE(control->navigate(path)) << System::wideToUtf8(path);
        EXPECT_EQ(control->folderPath, desktopPath()) << System::wideToUtf8(path);
        EXPECT_EQ(navigated_.size(), 1u);
    }
}

// Showing it again at another size is left out: under Wine a shell view that shows a folder
// does not return from a resize.
TEST_F(ExplorerControlTest, HidingKeepsTheBrowser)
{
    auto control = makeControl();
    container_->updateLayout();
    const HWND browser = control->getBrowserWindow();
    ASSERT_NE(browser, nullptr);
    const size_t navigations = navigated_.size();

    // Hiding keeps the browser window and its initialization but sizes it to zero, without a new
    // navigation.
    control->visible = false;
    container_->updateLayout();
    ASSERT_TRUE(::IsWindow(browser));
    EXPECT_EQ(control->getBrowserWindow(), browser);
    EXPECT_TRUE(control->isInitialized());
    const RECT hidden = windowRect(browser);
    EXPECT_EQ(hidden.right - hidden.left, 0);
    EXPECT_EQ(hidden.bottom - hidden.top, 0);
    EXPECT_EQ(navigated_.size(), navigations);
}

TEST_F(ExplorerControlTest, ABrowserThatCannotBeMadeGivesWayToTheFolderListWithOneWarning)
{
    Support::LogCapture log;
    // The factory gives no browser and a class-not-registered error. The control must fall back to
    // its own list and log one warning naming CoCreateInstance.
    const System::SeamInstall<Control::ExplorerControl::BrowserFactory> noBrowser(
        Control::ExplorerControl::browserFactory(), [](IExplorerBrowser** browser) {
            *browser = nullptr;
            return REGDB_E_CLASSNOTREG;
        });
    store_.getValue("Explorer.test", "FolderPath").text = System::wideToUtf8(folder_.wstring());
    {
        auto control = makeControl();
        container_->updateLayout();
        // A resize and second layout between creation and the checks show that the fallback
        // survives relayout.
        resizeClient(600, 450);
        container_->updateLayout();
        ASSERT_TRUE(control->isInitialized());
        ASSERT_NE(control->getFileList(), nullptr);
        EXPECT_EQ(control->folderPath, folder_.wstring());
        ASSERT_EQ(navigated_.size(), 1u);
        // Only clip.txt exists in the folder, so the list has one entry.
        ASSERT_EQ(control->getFileList()->getEntries().size(), 1u);
        EXPECT_EQ(control->getFileList()->getEntries()[0].name, L"clip.txt");
        const std::vector<std::string> warnings = log.of("WARN");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], HasSubstr("CoCreateInstance"));
        WindowTest::RealInput::pump(50);
        EXPECT_TRUE(::IsWindow(mainWindow()));
    }
    EXPECT_EQ(System::utf8ToWide(stored("FolderPath")), folder_.wstring());
}

} // namespace
