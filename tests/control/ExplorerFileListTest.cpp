// The explorer control's own folder list, as it stands in for the shell's view under Wine.
#include "control/ExplorerControl.h"
#include "system/Seam.h"

#include "control/ControlFonts.h"
#include "setting/Metric.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/RealInput.h"
#include "window/WindowControlContainer.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Control::ExplorerControl;

// Returns the Desktop known folder, or an empty string when the shell gives none, freeing the
// shell's buffer in both cases.
std::wstring desktopFolderPath()
{
    PWSTR path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    std::wstring text = path != nullptr ? path : L"";
    ::CoTaskMemFree(path);
    return text;
}

// Sort-column keys as the control stores them. Tests compare them as opaque text.
const std::string sizeKey = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12";
const std::string nameKey = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10";
const std::string modifiedKey = "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14";

// A folder of a subfolder, three media files of differing sizes (one with the characters the
// settings files use as syntax) and a text file the filter leaves out.
class ExplorerFileListTest : public WindowTest::WindowFixture {
protected:
    ExplorerFileListTest()
    {
        // Forces the control's own list, so every control here draws its rows in the panel.
        view_.emplace(ExplorerControl::viewChoice(), ExplorerControl::ViewChoice::FileList);
        // Our list draws its rows in a font the prefix has.
        fonts_.emplace(L"IPAGothic");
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
        // Each control built here opens this folder first.
        store_.getValue("List.test", "FolderPath").text = System::wideToUtf8(folder_.wstring());
    }
    // Removes the view seam in the destructor body, before any member or base is torn down.
    ~ExplorerFileListTest() override { view_.reset(); }

    std::unique_ptr<ExplorerControl> makeControl()
    {
        auto control = std::make_unique<ExplorerControl>(*container_, 0, 0, 0, 0, "List.test", store_);
        // Accepts every path not ending in ".txt", so the list shows sub and the three media
        // files.
        control->fileFilter = [](const std::wstring& path) { return !path.ends_with(L".txt"); };
        control->navigateCallback = [this](ExplorerControl& explorer) { navigated_.push_back(explorer.folderPath); };
        // The layout initializes the control, so callers get it already listing the folder.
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

    // A click at a point of the list, in its own coordinates, through the main window's messages.
    void clickList(const ExplorerControl& control, int x, int y)
    {
        const Control::FileListControl& list = *control.getFileList();
        // Adds the list's origin to turn list coordinates into the window's client coordinates.
        // Moving first gives the press a hovered point.
        send(WM_MOUSEMOVE, list.rect.x + x, list.rect.y + y);
        send(WM_LBUTTONDOWN, list.rect.x + x, list.rect.y + y, MK_LBUTTON);
        send(WM_LBUTTONUP, list.rect.x + x, list.rect.y + y);
    }

    // A click on the header of the column.
    void clickColumn(const ExplorerControl& control, int column)
    {
        const Control::FileListControl& list = *control.getFileList();
        int left = 0;
        for (int before = 0; before < column; ++before) {
            // Column 0 takes the width left after the scroll bar and columns 1 and 2; other
            // columns use their own widths. For column 1, left is width minus ScrollBarSize, w1
            // and w2.
            left += before == 0 ? list.rect.width - Setting::Metric::ScrollBarSize - list.getColumnWidth(1) -
                                      list.getColumnWidth(2)
                                : list.getColumnWidth(before);
        }
        // Clicks 8 pixels into the column at half a row height, inside the header row.
        clickList(control, left + 8, list.getRowHeight() / 2);
    }

    // The middle of a row, in the list's coordinates.
    static POINT rowPoint(const ExplorerControl& control, int row)
    {
        const Control::FileListControl& list = *control.getFileList();
        const Window::Rect item = list.rowRect(row);
        // rowRect is in container coordinates. Subtracting the list's origin gives the row's
        // middle in list coordinates.
        return {item.x - list.rect.x + item.width / 2, item.y - list.rect.y + item.height / 2};
    }

    std::string stored(const std::string& key) { return store_.getValue("List.test", key).text; }

    fs::path folder_;
    WindowTest::TestPanel* panel_ = nullptr;
    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::unique_ptr<Window::WindowControlContainer> container_;
    System::IniFile store_;
    std::vector<std::wstring> navigated_;
    std::optional<System::SeamInstall<std::optional<ExplorerControl::ViewChoice>>> view_;
};

TEST_F(ExplorerFileListTest, FoldersComeFirstThenTheAcceptedFilesSortedByTheClickedColumn)
{
    {
        auto control = makeControl();
        ASSERT_NE(control->getFileList(), nullptr);
        // Drawn in the panel: no window of its own.
        EXPECT_EQ(control->getBrowserWindow(), nullptr);
        // The list takes the control's whole clipped rectangle.
        EXPECT_EQ(control->getFileList()->clippedRect, control->clippedRect);
        ASSERT_EQ(navigated_, std::vector<std::wstring>{folder_.wstring()});

        // The first entry, column -1, is the order before any click. Sizes 10, 20 and 30 give
        // clip2, clip10, a;b=[1].wav, and a second click on the same column reverses. In name
        // order clip2 precedes clip10, so digit runs compare by value. sub stays first throughout.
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
        // Each click acts on the order left by the previous one, so the rows must run in this
        // sequence.
        for (const auto& click : clicks) {
            if (click.column >= 0) {
                clickColumn(*control, click.column);
            }
            EXPECT_EQ(names(*control), click.order) << "column " << click.column;
        }
        // The clicked row drawn selected, the one below not.
        const POINT first = rowPoint(*control, 1);
        clickList(*control, first.x, first.y);
        EXPECT_EQ(control->getFileList()->getSelected(), 1);
        // The test panel paints only its background, whenever the window asks: the list is drawn
        // over it until a picture of the screen shows it, which takes a loaded machine seconds.
        const Control::FileListControl& list = *control->getFileList();
        // Four pixels left of the scroll bar, inside row text space rarely covered by short names.
        const int x = list.rect.x + list.rect.width - Setting::Metric::ScrollBarSize - 4;
        RECT shown{};
        ::GetClientRect(mainWindow(), &shown);
        ::MapWindowPoints(mainWindow(), nullptr, reinterpret_cast<POINT*>(&shown), 2);
        std::optional<WindowTest::ScreenPicture> picture;
        const ULONGLONG end = ::GetTickCount64() + 60000;
        do {
            WindowTest::RealInput::pump(50);
            control->getFileList()->procPaint();
            picture.emplace(shown);
        } while ((picture->at(x, list.rowRect(1).y + 2) & 0xFFFFFF) != 0x3a6ea8u && ::GetTickCount64() < end);
        picture->save(L"explorer-file-list.png");
        EXPECT_EQ(picture->at(x, list.rowRect(1).y + 2) & 0xFFFFFF, 0x3a6ea8u) << "the selected row";
        EXPECT_NE(picture->at(x, list.rowRect(2).y + 2) & 0xFFFFFF, 0x3a6ea8u) << "the row below";
    }
    // The last click, column 0 reversed, is what gets written back. So are three columns in their
    // fixed key order.
    EXPECT_EQ(stored("SortColumn"), nameKey);
    EXPECT_EQ(stored("SortDirection"), "-1");
    EXPECT_EQ(stored("ColumnNum"), "3");
    EXPECT_EQ(stored("ColumnList"), nameKey + "," + sizeKey + "," + modifiedKey);
}

TEST_F(ExplorerFileListTest, ADoubleClickEntersAFolderAndTheHeaderButtonsRetraceTheWay)
{
    auto control = makeControl();
    // A click on a file, then two on the folder: the second press opens it.
    const POINT file = rowPoint(*control, 1);
    // Row 1 is a file and row 0 is the folder sub, since folders sort first.
    clickList(*control, file.x, file.y);
    EXPECT_EQ(control->getFileList()->getSelected(), 1);
    const POINT sub = rowPoint(*control, 0);
    clickList(*control, sub.x, sub.y);
    EXPECT_EQ(control->folderPath, folder_.wstring()) << "one click only selects";
    // The second press on the already selected folder opens it. sub is empty, so the list is
    // empty.
    clickList(*control, sub.x, sub.y);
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
    // A root has no parent, so no navigation is added.
    EXPECT_FALSE(control->browseRelative(SBSP_PARENT));
    EXPECT_EQ(navigated_.back(), root.wstring());
}

TEST_F(ExplorerFileListTest, WhatNamesNoFolderOpensTheDesktop)
{
    auto control = makeControl();
    const std::wstring desktop = desktopFolderPath();
    // Each of these lacks a folder it names: empty, a file, a missing entry, an absent drive,
    // device names, 40000 characters and an embedded NUL.
    for (const std::wstring& path :
         {std::wstring(), (folder_ / L"clip2.mp4").wstring(), (folder_ / L"missing").wstring(),
          std::wstring(L"Z:\\no\\such\\folder"), std::wstring(L"\\\\.\\NUL"), std::wstring(L"CON"),
          std::wstring(40000, L'a'), std::wstring(L"a\0b", 3)}) {
        // Starting from folder_ each time makes the move to the Desktop a real change, reported
        // once.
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
        std::wstring firstFile;
        int nameWidth;
    } cases[] = {
        {"1", sizeKey, "-1", "3", nameKey + "," + sizeKey + "," + modifiedKey, "150,60,90", L"a;b=[1].wav", 150},
        {"3", modifiedKey, "1", "3", nameKey + "," + sizeKey + "," + modifiedKey, "1,2,3", L"", 16},
        {"99", "{nonsense} 7", "1", "3", nameKey + "," + sizeKey + "," + modifiedKey, "x,60,90", L"a;b=[1].wav", 160},
        {"-2147483648", "", "0", "2147483647", "=;[]|", "99999999999,1", L"a;b=[1].wav", 160},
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
            const Control::FileListControl& list = *control->getFileList();
            ASSERT_EQ(list.getEntries().size(), 4u);
            EXPECT_EQ(list.getEntries()[0].name, L"sub");
            if (!each.firstFile.empty()) {
                EXPECT_EQ(list.getEntries()[1].name, each.firstFile) << each.viewMode;
            }
            EXPECT_EQ(list.getColumnWidth(0), each.nameWidth) << each.viewMode;
        }
        // Whatever was stored, three columns are written back.
        EXPECT_EQ(stored("ColumnNum"), "3");
        // The list shows details only: the shell's view mode stays as it was stored.
        EXPECT_EQ(stored("FolderViewMode"), each.viewMode);
    }
}

TEST_F(ExplorerFileListTest, ARightClickOverTheListAsksForTheOwnersMenu)
{
    auto control = makeControl();
    int asked = 0;
    control->contextMenuCallback = [&asked] { ++asked; };
    const POINT row = rowPoint(*control, 2);
    const Control::FileListControl& list = *control->getFileList();
    // The move is sent before the context message, so the list knows the pointer is over row 2.
    send(WM_MOUSEMOVE, list.rect.x + row.x, list.rect.y + row.y);
    POINT screenPoint{list.rect.x + row.x, list.rect.y + row.y};
    ::ClientToScreen(mainWindow(), &screenPoint);
    ::SendMessageW(mainWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(mainWindow()),
                   MAKELPARAM(screenPoint.x, screenPoint.y));
    // The right click calls the owner's callback exactly once.
    EXPECT_EQ(asked, 1);
}

} // namespace
