// The media explorer of the shipped first-run layout in the running program: a folder typed into
// its path box is listed, the list follows resizes of the main window and the toggling of other
// panels, and a file is dragged from it towards the timeline, all by real input.

#include "ProgramSteps.h"
#include "component/ExplorerComponent.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ProgramTest;
using WindowTest::RealInput;

Component::ExplorerComponent* firstExplorer()
{
    const auto& ids = window().getClientIds();
    const auto found = ids.find(L"メディアエクスプローラー:1");
    return found != ids.end() ? dynamic_cast<Component::ExplorerComponent*>(found->second.client) : nullptr;
}

std::vector<std::wstring> listedNames()
{
    std::vector<std::wstring> names;
    if (const Control::FileListControl* list = firstExplorer()->view.getFileList()) {
        for (const auto& entry : list->getEntries()) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// Whether our list covers exactly the view's place in the panel, and the list shows.
bool listFitsView()
{
    const Control::ExplorerControl& view = firstExplorer()->view;
    const Control::FileListControl* list = view.getFileList();
    return list != nullptr && list->visible && view.clippedRect.width > 0 && view.clippedRect.height > 0 &&
           list->clippedRect == view.clippedRect;
}

// The screen point of the middle of the listed entry's row, scrolled into view.
POINT entryPoint(const std::wstring& name)
{
    Control::FileListControl& list = *firstExplorer()->view.getFileList();
    for (size_t row = 0; row < list.getEntries().size(); ++row) {
        if (list.getEntries()[row].name == name) {
            list.scrollToRow(static_cast<int>(row));
            list.procPaint();
            const Window::Rect item = list.rowRect(static_cast<int>(row));
            return screen({item.x + item.width / 3, item.y + item.height / 2});
        }
    }
    return {-1, -1};
}

TEST(RealInputProgramExplorer, AFolderTypedIntoTheExplorerIsListedFollowsTheLayoutAndItsPictureIsDraggedOut)
{
    TempInstall install;
    const fs::path folder = install.data() / L"素材 [1]";
    fs::create_directories(folder / L"inner");
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 32 * 24; ++i) {
        pixels.insert(pixels.end(), {0, 0, 255, 255});
    }
    const std::vector<uint8_t> png = TestPng::write({32, 24, 8, 6, {}, {}}, pixels);
    TempInstall::write(folder / L"blue.png", std::string(png.begin(), png.end()));
    TempInstall::write(folder / L"notes.txt", "not a media file");

    bool shown = false;
    std::vector<std::wstring> listed;
    bool fitsAfterResize = false;
    bool fitsAfterToggles = false;
    bool dragging = false;
    bool dragEnded = false;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        const HWND main = mainWindow();
        shown = waitFor([&ui] {
            return ui.get<bool>(
                [] { return firstExplorer() != nullptr && !firstExplorer()->isHidden() && listFitsView(); });
        });
        ASSERT_TRUE(shown) << "the first run's explorer; the screen: "
                           << keepScreen(L"explorer-not-shown.png").string();

        // The folder typed into the path box, Enter.
        RealInput::clickAt(ui.get<POINT>([] {
            const Window::Rect& box = firstExplorer()->pathBox.clippedRect;
            return screen({box.x + box.width / 2, box.y + box.height / 2});
        }));
        RealInput::pressKeys({}, VK_END);
        RealInput::pressKeys({VK_SHIFT}, VK_HOME);
        typeText(folder.wstring());
        RealInput::pressKeys({}, VK_RETURN);
        waitFor([&ui, &folder] {
            return ui.get<bool>([&folder] { return firstExplorer()->view.folderPath == folder.wstring(); });
        });
        listed = ui.get<std::vector<std::wstring>>(listedNames);
        keepScreen(L"program-explorer-folder.png");

        // The main window made smaller and larger again; the list follows.
        for (const int width : {900, 1100}) {
            ::SetWindowPos(main, nullptr, 0, 0, width, 700, SWP_NOZORDER | SWP_NOACTIVATE);
            fitsAfterResize = waitFor([&ui] { return ui.get<bool>(listFitsView); });
        }

        // The log and the object list toggled on and off from the Display menu.
        const HMENU display = window().displayMenu.getHandle();
        for (const wchar_t* panel : {L"ログ表示", L"ログ表示", L"オブジェクトリスト", L"オブジェクトリスト"}) {
            const auto before = ui.get<std::map<std::string, Window::Rect>>(panelRects);
            ASSERT_TRUE(clickMenuItem(main, 2, display, panel));
            waitFor([&] { return !sameRects(ui.get<std::map<std::string, Window::Rect>>(panelRects), before); });
        }
        fitsAfterToggles = ui.get<bool>(listFitsView);

        // The picture dragged from the list onto the timeline's first layer.
        const POINT from = ui.get<POINT>([] { return entryPoint(L"blue.png"); });
        const POINT to = ui.get<POINT>([] { return timelineCell(0, 0); });
        // The system's drag loop reads the button when it takes a move: the release waits until
        // the loop runs, or it would end the drag where the press was.
        RealInput::pressAndMove(from, 0, 16);
        dragging = waitFor(
            [&ui] { return ui.get<bool>([] { return firstExplorer()->view.getFileList()->isDraggingOut(); }); });
        RealInput::moveTo({to.x - 8, to.y});
        RealInput::moveTo(to);
        RealInput::button(MOUSEEVENTF_LEFTUP);
        dragEnded = waitFor(
            [&ui] { return ui.get<bool>([] { return !firstExplorer()->view.getFileList()->isDraggingOut(); }); });
        keepScreen(L"program-explorer-dragged.png");
    });
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"inner", L"blue.png"}));
    EXPECT_TRUE(fitsAfterResize) << "the list over the view after a resize";
    EXPECT_TRUE(fitsAfterToggles) << "the list over the view after the panels were toggled";
    EXPECT_TRUE(dragging) << "the drag out of the list began";
    EXPECT_TRUE(dragEnded) << "the release ended the drag and the program answers";
}

} // namespace
