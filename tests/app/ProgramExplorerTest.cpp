// The media explorer of the shipped first-run layout in the running program: a folder typed into
// its path box is listed, the list follows resizes of the main window and the toggling of other
// panels, and a picture dragged from it becomes an object where it is dropped on the timeline and
// on the preview, all by real input.

#include "ProgramSteps.h"
#include "component/explorer/ExplorerComponent.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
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

// Whether the header's path box and bookmark button keep clear of the back, forward and up
// buttons, as they show.
bool headerRowClear()
{
    const Component::ExplorerComponent& explorer = *firstExplorer();
    const auto overlap = [](const Window::Rect& a, const Window::Rect& b) {
        return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
               b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (const Window::WindowControl* box : {static_cast<const Window::WindowControl*>(&explorer.pathBox),
                                             static_cast<const Window::WindowControl*>(&explorer.bookmarkButton)}) {
        for (const Control::IconButtonControl* button :
             {&explorer.backButton, &explorer.forwardButton, &explorer.upButton}) {
            if (overlap(box->clippedRect, button->clippedRect)) {
                return false;
            }
        }
    }
    return true;
}

// What became of a picture dropped on the timeline or the preview.
struct DroppedObject {
    int layer = -1;
    int start = -1;
    std::wstring effect;
    std::wstring file;
    bool operator==(const DroppedObject&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DroppedObject& object)
{
    return out << "layer " << object.layer << ", start " << object.start << ", " << System::wideToUtf8(object.effect)
               << " of " << System::wideToUtf8(object.file);
}

// The first object of the layer; UI thread.
DroppedObject droppedOn(int layer)
{
    const std::shared_ptr<Edit::Object> object = firstObject(layer);
    if (!object || object->effects.empty()) {
        return {};
    }
    DroppedObject dropped{object->layer, object->start, object->effects.front()->name, {}};
    for (const Effect::EffectItem* item : object->effects.front()->items) {
        if (item->type == Effect::EffectItem::TypeFile) {
            dropped.file = item->getFilePath();
        }
    }
    return dropped;
}

// A listed entry dragged by real input from a screen point on its row to another: the press and
// the first moves start the system's drag loop, the rest of the way and the release go to that
// loop. Whether the drag began and ended.
bool dragEntry(const UiCalls& ui, POINT from, POINT to)
{
    const auto draggingOut = [&ui] {
        return ui.get<bool>([] { return firstExplorer()->view.getFileList()->isDraggingOut(); });
    };
    // The system's drag loop reads the button when it takes a move: the release waits until
    // the loop runs, or it would end the drag where the press was.
    RealInput::pressAndMove(from, 0, 16);
    const bool began = waitFor(draggingOut);
    // The loop may take the release with the move before the last one: that move goes to the same
    // frame, a few pixels above, so the drop lands where asked either way.
    RealInput::moveTo({to.x, to.y - 4});
    RealInput::moveTo(to);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    return began && waitFor([&draggingOut] { return !draggingOut(); });
}

TEST(RealInputProgramExplorer, AFolderTypedIntoTheExplorerIsListedFollowsTheLayoutAndItsPictureLandsWhereDropped)
{
    TempInstall install;
    const fs::path folder = install.data() / L"素材 [1]";
    fs::create_directories(folder / L"inner");
    const std::vector<uint8_t> png = TestPng::plain(32, 24, {0, 0, 255, 255});
    TempInstall::write(folder / L"blue.png", std::string(png.begin(), png.end()));
    TempInstall::write(folder / L"notes.txt", "not a media file");

    bool shown = false;
    std::vector<std::wstring> listed;
    bool fitsAfterResize = false;
    bool fitsAfterToggles = false;
    bool headerClear = true;
    bool draggedToTimeline = false;
    bool draggedToPreview = false;
    DroppedObject onTimeline;
    DroppedObject onPreview;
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
            headerClear = headerClear && ui.get<bool>(headerRowClear);
        }

        // The log and the object list toggled on and off from the Display menu.
        const HMENU display = window().displayMenu.getHandle();
        for (const wchar_t* panel : {L"ログ表示", L"ログ表示", L"オブジェクトリスト", L"オブジェクトリスト"}) {
            const auto before = ui.get<std::map<std::string, Window::Rect>>(panelRects);
            ASSERT_TRUE(clickMenuItem(main, 2, display, panel));
            waitFor([&] { return !sameRects(ui.get<std::map<std::string, Window::Rect>>(panelRects), before); });
        }
        fitsAfterToggles = ui.get<bool>(listFitsView);

        // The picture dragged from the list onto the timeline's second layer, a second after the
        // cursor, becomes an object there.
        const POINT pictureRow = ui.get<POINT>([] { return entryPoint(L"blue.png"); });
        draggedToTimeline = dragEntry(ui, pictureRow, ui.get<POINT>([] { return timelineCell(30, 1); }));
        waitFor([&ui] { return ui.get<bool>([] { return firstObject(1) != nullptr; }); });
        onTimeline = ui.get<DroppedObject>([] { return droppedOn(1); });
        keepScreen(L"program-explorer-dropped-on-timeline.png");

        // Dropped on the preview, it lands at the cursor frame on the first layer free there. The
        // press goes beside the last one, or the two would make a double click.
        draggedToPreview = dragEntry(ui, RealInput::beside(pictureRow), ui.get<POINT>(previewCentre));
        waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); });
        onPreview = ui.get<DroppedObject>([] { return droppedOn(0); });
        keepScreen(L"program-explorer-dropped-on-preview.png");
    });
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"inner", L"blue.png"}));
    EXPECT_TRUE(fitsAfterResize) << "the list over the view after a resize";
    EXPECT_TRUE(fitsAfterToggles) << "the list over the view after the panels were toggled";
    EXPECT_TRUE(headerClear) << "the path box and the bookmark button clear of the other header buttons";
    const std::wstring picture = (folder / L"blue.png").wstring();
    EXPECT_TRUE(draggedToTimeline) << "the drag to the timeline began and ended";
    EXPECT_EQ(onTimeline, (DroppedObject{1, 30, L"画像ファイル", picture}));
    EXPECT_TRUE(draggedToPreview) << "the drag to the preview began and ended";
    EXPECT_EQ(onPreview, (DroppedObject{0, 0, L"画像ファイル", picture}));
}

} // namespace
