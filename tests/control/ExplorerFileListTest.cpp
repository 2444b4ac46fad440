// The explorer control's own folder list, as it stands in for the shell's view under Wine.
#include "control/ExplorerControl.h"

#include "system/Text.h"
#include "window/RealInput.h"
#include "window/WindowControlContainer.h"
#include "window/WindowFixture.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Control::ExplorerControl;

std::wstring desktopFolderPath()
{
    PWSTR path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    std::wstring text = path != nullptr ? path : L"";
    ::CoTaskMemFree(path);
    return text;
}

const std::string sizeKey = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12";
const std::string nameKey = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10";
const std::string modifiedKey = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14";

// A folder of a subfolder, three media files of differing sizes (one with the characters the
// settings files use as syntax) and a text file the filter leaves out.
class ExplorerFileListTest : public WindowTest::WindowFixture {
protected:
    ExplorerFileListTest()
    {
        ExplorerControl::setViewChoice(ExplorerControl::ViewChoice::FileList);
        folder_ = install_.install() / L"media [1]";
        fs::create_directories(folder_ / L"sub");
        for (const auto& [name, size] :
             {std::pair{L"a;b=[1].wav", 30}, {L"clip2.mp4", 10}, {L"clip10.mp4", 20}, {L"notes.txt", 40}}) {
            std::ofstream(folder_ / name, std::ios::binary) << std::string(static_cast<size_t>(size), 'x');
        }
        panel_ = &addPanel(L"エクスプローラー", "Window.explorer:1", {0.0f, 0.0f, 1.0f, 1.0f, 0, true});
        resizeClient(640, 480);
        ::ShowWindow(mainWindow(), SW_SHOW);
        container_ = std::make_unique<Window::WindowControlContainer>(*panel_);
        store_.getValue("List.test", "FolderPath").text = System::wideToUtf8(folder_.wstring());
    }
    ~ExplorerFileListTest() override { ExplorerControl::setViewChoice(ExplorerControl::ViewChoice::Automatic); }

    std::unique_ptr<ExplorerControl> makeControl()
    {
        auto control = std::make_unique<ExplorerControl>(*container_, 0, 0, 0, 0, "List.test", store_);
        control->fileFilter = [](const std::wstring& path) { return !path.ends_with(L".txt"); };
        control->navigateCallback = [this](ExplorerControl& explorer) { navigated_.push_back(explorer.folderPath); };
        container_->updateLayout();
        return control;
    }

    static std::vector<std::wstring> names(const ExplorerControl& control)
    {
        std::vector<std::wstring> shown;
        for (const auto& entry : control.getFileList()->getEntries()) {
            shown.push_back(entry.name);
        }
        return shown;
    }

    // The rows as the list view itself holds them.
    static std::vector<std::wstring> rows(const ExplorerControl& control)
    {
        const HWND list = control.getFileList()->getListWindow();
        std::vector<std::wstring> shown;
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            wchar_t text[MAX_PATH] = {};
            ListView_GetItemText(list, row, 0, text, MAX_PATH);
            shown.emplace_back(text);
        }
        return shown;
    }

    // A click on the header of the column, as the header control receives it.
    static void clickColumn(const ExplorerControl& control, int column)
    {
        const HWND header = ListView_GetHeader(control.getFileList()->getListWindow());
        RECT item{};
        Header_GetItemRect(header, column, &item);
        const LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(header, WM_LBUTTONUP, 0, point);
    }

    std::string stored(const std::string& key) { return store_.getValue("List.test", key).text; }

    fs::path folder_;
    WindowTest::TestPanel* panel_ = nullptr;
    std::unique_ptr<Window::WindowControlContainer> container_;
    System::IniFile store_;
    std::vector<std::wstring> navigated_;
};

TEST_F(ExplorerFileListTest, FoldersComeFirstThenTheAcceptedFilesSortedByTheClickedColumn)
{
    {
        auto control = makeControl();
        ASSERT_NE(control->getFileList(), nullptr);
        const HWND host = control->getBrowserWindow();
        EXPECT_EQ(::GetAncestor(host, GA_PARENT), control->hwnd);
        EXPECT_TRUE(::IsWindowVisible(control->getFileList()->getListWindow()));
        RECT placed{};
        ::GetWindowRect(host, &placed);
        EXPECT_EQ(placed.right - placed.left, control->clippedRect.width);
        EXPECT_EQ(placed.bottom - placed.top, control->clippedRect.height);
        ASSERT_EQ(navigated_, std::vector<std::wstring>{folder_.wstring()});

        const struct {
            int column;
            std::vector<std::wstring> order;
            std::string sortColumn;
            std::string direction;
        } clicks[] = {
            {-1, {L"sub", L"a;b=[1].wav", L"clip2.mp4", L"clip10.mp4"}, "", "1"},
            {1, {L"sub", L"clip2.mp4", L"clip10.mp4", L"a;b=[1].wav"}, sizeKey, "1"},
            {1, {L"sub", L"a;b=[1].wav", L"clip10.mp4", L"clip2.mp4"}, sizeKey, "-1"},
            {0, {L"sub", L"a;b=[1].wav", L"clip2.mp4", L"clip10.mp4"}, "", "1"},
            {0, {L"sub", L"clip10.mp4", L"clip2.mp4", L"a;b=[1].wav"}, nameKey, "-1"},
        };
        for (const auto& click : clicks) {
            if (click.column >= 0) {
                clickColumn(*control, click.column);
            }
            EXPECT_EQ(names(*control), click.order) << "column " << click.column;
            EXPECT_EQ(rows(*control), click.order) << "column " << click.column;
        }
        WindowTest::RealInput::pump(200);
        RECT shown{};
        ::GetWindowRect(mainWindow(), &shown);
        WindowTest::ScreenPicture(shown).save(L"explorer-file-list.png");
    }
    EXPECT_EQ(stored("SortColumn"), nameKey);
    EXPECT_EQ(stored("SortDirection"), "-1");
    EXPECT_EQ(stored("ColumnNum"), "3");
    EXPECT_EQ(stored("ColumnList"), nameKey + "," + sizeKey + "," + modifiedKey);
}

TEST_F(ExplorerFileListTest, ADoubleClickEntersAFolderAndTheHeaderButtonsRetraceTheWay)
{
    auto control = makeControl();
    const HWND list = control->getFileList()->getListWindow();
    RECT sub{};
    ASSERT_TRUE(ListView_GetItemRect(list, 0, &sub, LVIR_LABEL));
    const LPARAM point = MAKELPARAM((sub.left + sub.right) / 2, (sub.top + sub.bottom) / 2);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::SendMessageW(list, WM_LBUTTONUP, 0, point);
    ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    ::SendMessageW(list, WM_LBUTTONUP, 0, point);
    const std::wstring inner = (folder_ / L"sub").wstring();
    ASSERT_EQ(control->folderPath, inner);
    EXPECT_TRUE(control->getFileList()->getEntries().empty());

    const fs::path root = folder_.root_path();
    const struct {
        UINT flags;
        bool moves;
        std::wstring folder;
    } steps[] = {
        {SBSP_NAVIGATEBACK, true, folder_.wstring()}, {SBSP_NAVIGATEBACK, false, folder_.wstring()},
        {SBSP_NAVIGATEFORWARD, true, inner},          {SBSP_NAVIGATEFORWARD, false, inner},
        {SBSP_PARENT, true, folder_.wstring()},       {SBSP_PARENT, true, folder_.parent_path().wstring()},
        {SBSP_NAVIGATEBACK, true, folder_.wstring()},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(control->browseRelative(step.flags), step.moves) << step.flags;
        EXPECT_EQ(control->folderPath, step.folder) << step.flags;
    }
    ASSERT_TRUE(control->navigate(root.wstring()));
    EXPECT_EQ(control->folderPath, root.wstring());
    EXPECT_FALSE(control->browseRelative(SBSP_PARENT));
    EXPECT_EQ(navigated_.back(), root.wstring());
}

TEST_F(ExplorerFileListTest, WhatNamesNoFolderOpensTheDesktop)
{
    auto control = makeControl();
    const std::wstring desktop = desktopFolderPath();
    for (const std::wstring& path :
         {std::wstring(), (folder_ / L"clip2.mp4").wstring(), (folder_ / L"missing").wstring(),
          std::wstring(L"Z:\\no\\such\\folder"), std::wstring(L"\\\\.\\NUL"), std::wstring(L"CON"),
          std::wstring(40000, L'a'), std::wstring(L"a\0b", 3)}) {
        ASSERT_TRUE(control->navigate(folder_.wstring()));
        navigated_.clear();
        EXPECT_TRUE(control->navigate(path)) << path.size();
        EXPECT_EQ(control->folderPath, desktop) << path.size();
        EXPECT_EQ(navigated_.size(), 1u);
    }
    // A trailing separator names the same folder.
    ASSERT_TRUE(control->navigate(folder_.wstring() + L"\\"));
    EXPECT_EQ(control->folderPath, folder_.wstring());
}

TEST_F(ExplorerFileListTest, TheStoredViewSettingsShapeTheListAndBadOnesGiveTheDefaults)
{
    const struct {
        const char* viewMode;
        std::string sortColumn;
        const char* direction;
        const char* columnNum;
        std::string columnList;
        const char* widths;
        DWORD view;
        std::wstring firstFile;
        int nameWidth;
    } cases[] = {
        {"1", sizeKey, "-1", "3", nameKey + "," + sizeKey + "," + modifiedKey, "150,60,90", LV_VIEW_ICON,
         L"a;b=[1].wav", 150},
        {"3", modifiedKey, "1", "3", nameKey + "," + sizeKey + "," + modifiedKey, "1,2,3", LV_VIEW_LIST, L"", 1},
        {"99", "{nonsense} 7", "1", "3", nameKey + "," + sizeKey + "," + modifiedKey, "x,60,90", LV_VIEW_DETAILS,
         L"a;b=[1].wav", 200},
        {"-2147483648", "", "0", "2147483647", "=;[]|", "99999999999,1", LV_VIEW_DETAILS, L"a;b=[1].wav", 200},
    };
    for (const auto& each : cases) {
        store_.getValue("List.test", "FolderViewMode").text = each.viewMode;
        store_.getValue("List.test", "SortColumn").text = each.sortColumn;
        store_.getValue("List.test", "SortDirection").text = each.direction;
        store_.getValue("List.test", "ColumnNum").text = each.columnNum;
        store_.getValue("List.test", "ColumnList").text = each.columnList;
        store_.getValue("List.test", "ColumnWidth").text = each.widths;
        {
            auto control = makeControl();
            Control::FileListView& list = *control->getFileList();
            EXPECT_EQ(list.getViewMode(), each.view) << each.viewMode;
            ASSERT_EQ(list.getEntries().size(), 4u);
            EXPECT_EQ(list.getEntries()[0].name, L"sub");
            if (!each.firstFile.empty()) {
                EXPECT_EQ(list.getEntries()[1].name, each.firstFile) << each.viewMode;
            }
            EXPECT_EQ(list.getColumnWidth(0), each.nameWidth) << each.viewMode;
        }
        EXPECT_EQ(stored("ColumnNum"), "3");
    }
}

TEST_F(ExplorerFileListTest, ARightClickOverTheListAsksForTheOwnersMenu)
{
    auto control = makeControl();
    std::vector<POINT> asked;
    control->contextMenuCallback = [&asked](POINT point) { asked.push_back(point); };
    const HWND list = control->getFileList()->getListWindow();
    ::SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(120, 140));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, 120);
    EXPECT_EQ(asked[0].y, 140);
}

} // namespace
