/*
 * Tests the object list and scene list windows placed beside the setting window. The fixture gives
 * each layer a one-effect object of a set kind and media, then places both list singletons on the
 * right. It holds the singletons for the test's lifetime and releases them in reverse order. Tests
 * set the cursor or display filters and read the rows, click and drag rows with the real pointer,
 * save a project and read its scene order back as text, and send drop-target messages to the scene
 * list.
 */
#include "../setting/SettingFixture.h"

#include "component/list/ObjectListComponent.h"
#include "component/list/SceneListComponent.h"
#include "edit/Project.h"
#include "effect/EffectBase.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;
using Kind = Effect::EffectBase::Kind;
using MediaKind = Effect::EffectBase::Media;

// An effect of any kind and media under a name.
class KindEffect : public Effect::EffectBase {
public:
    KindEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {}
    // Builds the copy from the same name, kind and media, so a new instance is classified like the
    // original.
    std::shared_ptr<EffectBase> createInstance() const override
    {
        return std::make_shared<KindEffect>(name, kind, media);
    }
};

// The setting window over the left half, the object list over the right top and the scene list
// over the right bottom. Layers at frame 10: 0 picture, 1 audio file, 2 video filter, 3 audio
// filter, 4 camera control (camera media), 5 nothing (its object starts at 50), 6 a video file
// over 0..9 and 20..30 with a gap at 10.
class ListWindowFixture : public SettingFixture {
protected:
    ListWindowFixture()
    {
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            // Marked as a layer change because objects are added to layers 4 to 6 inside this
            // section.
            section.layersChanged = true;
            // Replaces an object's whole effect chain with the one effect.
            const auto set = [](const std::shared_ptr<Edit::Object>& object, const wchar_t* name, uint8_t kind,
                                uint8_t media) { object->effects = {std::make_shared<KindEffect>(name, kind, media)}; };
            set(objectAt(0), L"図形", Kind::KindInput, MediaKind::MediaVideo);
            set(objectAt(1), L"音声ファイル", Kind::KindInput, MediaKind::MediaAudio);
            set(objectAt(2), L"ぼかし", Kind::KindFilter, MediaKind::MediaVideo);
            set(objectAt(3), L"音量", Kind::KindFilter, MediaKind::MediaAudio);
            // Layers 4 to 6 get new objects in the current scene. Layer 6 has two objects with a
            // gap at frames 10 to 19.
            Edit::Scene& own = section.getScene();
            set(own.addObject(4, 0, 99), L"カメラ制御", Kind::KindControl, MediaKind::MediaCamera);
            set(own.addObject(5, 50, 99), L"動画ファイル", Kind::KindInput, MediaKind::MediaVideoAudio);
            set(own.addObject(6, 0, 9), L"動画ファイル", Kind::KindInput, MediaKind::MediaVideoAudio);
            set(own.addObject(6, 20, 30), L"テキスト", Kind::KindInput, MediaKind::MediaVideo);
        }
        window().layout.right = 0.5f;
        window().rebuildPanels();
        // The list holders are created after the setting window's panels are built. The destructor
        // resets them in reverse order, scene list first.
        objectHolder_.emplace();
        sceneHolder_.emplace();
        place(objectList(), 0.0f, 0.6f);
        place(sceneList(), 0.6f, 1.0f);
        // Applies the layout fractions set by place, so the rows get their screen rectangles
        // before any click.
        service().updateLayout();
    }
    ~ListWindowFixture() override
    {
        sceneHolder_.reset();
        objectHolder_.reset();
    }

    // Puts a client in the right half between the top and bottom fractions and shows it.
    static void place(Window::WindowClient& client, float top, float bottom)
    {
        client.layout.area = 1;
        client.layout.left = 0.5f;
        client.layout.right = 1.0f;
        client.layout.top = top;
        client.layout.bottom = bottom;
        client.setVisible(true);
    }
    static Component::ObjectListComponent& objectList()
    {
        return System::Singleton<Component::ObjectListComponent>::get();
    }
    static Component::SceneListComponent& sceneList()
    {
        return System::Singleton<Component::SceneListComponent>::get();
    }
    static Component::ObjectButtonControl& objectRow(size_t index)
    {
        // An unchecked cast: every row control in the object list is taken to be an
        // ObjectButtonControl.
        return static_cast<Component::ObjectButtonControl&>(*objectList().list.items.at(index)->control);
    }
    static Component::SceneButtonControl& sceneRow(size_t index)
    {
        return static_cast<Component::SceneButtonControl&>(*sceneList().list.items.at(index)->control);
    }
    static std::vector<int> listedLayers()
    {
        std::vector<int> layers;
        // Reads the objects the list collected, not its rows, so it can be called right after
        // collectObjects.
        for (const auto& object : objectList().objects) {
            layers.push_back(object->layer);
        }
        return layers;
    }
    static std::vector<int> rowSceneIds()
    {
        std::vector<int> ids;
        for (size_t i = 0; i < sceneList().list.items.size(); ++i) {
            ids.push_back(sceneRow(i).scene->getId());
        }
        return ids;
    }
    // Two more scenes named "A" (1) and "B" (2), shown in the list.
    static void addScenes()
    {
        // getScene's results are dereferenced, so the project must already hold scenes 1 and 2.
        // updateList makes the rows show the new names.
        Edit::Project& project = edit().getProject();
        project.getScene(1)->name = L"A";
        project.getScene(2)->name = L"B";
        sceneList().updateList();
    }

    std::optional<System::SingletonHolder<Component::ObjectListComponent>> objectHolder_;
    std::optional<System::SingletonHolder<Component::SceneListComponent>> sceneHolder_;
};

struct FilterCase {
    int frame;
    // Media, filter, control, video, audio.
    std::array<int, 5> shown;
    std::vector<int> layers;
};

TEST_F(ListWindowFixture, CollectObjectsTakesTheObjectAtTheCursorThroughTheFilters)
{
    // At frame 10, layer 5 has not started (it starts at 50) and layer 6 is in its gap. Frame 9
    // still includes layer 6, because an object's end frame counts. With inputs, filters and
    // control hidden, nothing is left.
    const FilterCase cases[] = {
        {10, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4}},
        {9, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 6}},  // the last frame of an object
        {20, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 6}}, // the first frame of the next one
        {50, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}},
        {10, {0, 1, 1, 1, 1}, {2, 3, 4}}, // no input objects whatever their media
        {10, {1, 0, 1, 1, 1}, {0, 1, 4}},
        {10, {1, 1, 0, 1, 1}, {0, 1, 2, 3}},
        {10, {1, 1, 1, 0, 1}, {1, 3, 4}}, // camera media counts as audio
        {10, {1, 1, 1, 1, 0}, {0, 2}},
        {50, {1, 1, 1, 1, 0}, {0, 2, 5}}, // video and audio counts as video
        {10, {0, 0, 0, 1, 1}, {}},
    };
    Component::ObjectListComponent& list = objectList();
    for (const FilterCase& c : cases) {
        // cursorFrame is written directly and collectObjects is called by hand, so no cursor
        // notification runs between cases.
        scene().editState.cursorFrame = c.frame;
        list.displayMediaObject = c.shown[0];
        list.displayFilterObject = c.shown[1];
        list.displayControlObject = c.shown[2];
        list.displayVideoObject = c.shown[3];
        list.displayAudioObject = c.shown[4];
        list.collectObjects();
        EXPECT_EQ(listedLayers(), c.layers) << "frame " << c.frame;
    }
}

TEST_F(ListWindowFixture, TheCursorRebindsRowsOfTheSameNumber)
{
    // Unlike writing cursorFrame, setCursorFrame makes the list update itself. At frame 9 there
    // are six rows, and row 5 is layer 6's video object.
    edit().getFocus().setCursorFrame(9);
    ASSERT_EQ(objectList().list.items.size(), 6u);
    const Window::WindowControl* first = objectList().list.items[0]->control;
    EXPECT_EQ(objectRow(5).icon, ::Media::ResourceBitmapList::Bitmap::FilmStrip);
    // At frame 20 the row count is still six, so the rows are expected to be rebound to layer 6's
    // second object rather than made again.
    edit().getFocus().setCursorFrame(20);
    ASSERT_EQ(objectList().list.items.size(), 6u);
    EXPECT_EQ(objectList().list.items[0]->control, first) << "rebound, not rebuilt";
    EXPECT_EQ(objectRow(5).object, scene().getLayer(6).getObject(20));
    EXPECT_EQ(objectRow(5).icon, ::Media::ResourceBitmapList::Bitmap::LetterT);
    // Audio rows have no lock button; the enable check stays.
    EXPECT_TRUE(objectRow(0).lockButton.visible);
    EXPECT_FALSE(objectRow(1).lockButton.visible);
    EXPECT_FALSE(objectRow(3).lockButton.visible);
    EXPECT_TRUE(objectRow(3).enableCheck.visible);
    EXPECT_EQ(objectRow(2).enableCheck.toolTipText, L"フィルタ効果の有効・無効");
    EXPECT_EQ(objectRow(0).enableCheck.toolTipText, L"オブジェクトの表示・非表示");
    edit().getFocus().setCursorFrame(10);
    // At frame 10, layer 6 is in its gap, which leaves five rows.
    EXPECT_EQ(objectList().list.items.size(), 5u);
}

class RealInputListWindowTest : public ListWindowFixture {
protected:
    RealInputListWindowTest() { RealInput::bringToFront(mainWindow()); }
};

TEST_F(RealInputListWindowTest, RowClicksFocusAndTheirChecksEditInOneStep)
{
    edit().getFocus().setCursorFrame(10);
    // A click on the row body focuses the object. The checks below are separate controls, and each
    // click is one undo step.
    RealInput::clickAt(centreOf(objectRow(2)));
    EXPECT_EQ(scene().editState.focusObject, objectAt(2));
    const size_t steps = undoSteps();
    RealInput::clickAt(centreOf(objectRow(2).enableCheck));
    EXPECT_TRUE(objectAt(2)->effects.front()->disabled);
    EXPECT_FALSE(objectRow(2).enableCheck.checked);
    EXPECT_EQ(undoSteps(), steps + 1);
    RealInput::clickAt(centreOf(objectRow(0).lockButton));
    EXPECT_TRUE(objectAt(0)->effects.front()->locked);
    EXPECT_EQ(undoSteps(), steps + 2);
    RealInput::pump(30);
    // Saves a picture of the windows to a file for viewing. The test checks nothing from it.
    save(picture(), L"list-windows.png");
    undo().undo();
    undo().undo();
    EXPECT_FALSE(objectAt(2)->effects.front()->disabled);
    EXPECT_FALSE(objectAt(0)->effects.front()->locked);
    EXPECT_TRUE(objectRow(2).enableCheck.checked);
}

// Scene id to display order, from the scene sections of a saved project file read as plain text.
std::map<int, int> savedDisplayOrders(const std::filesystem::path& path)
{
    // The file is opened in binary mode, so CRLF lines keep their '\r', which is stripped below.
    // Each section header stores the previous section's pair through keep and resets id and order.
    // Only sections starting with "[scene." count, and a pair missing either key is dropped. A
    // non-numeric value makes std::stoi throw.
    std::ifstream file(path, std::ios::binary);
    std::map<int, int> orders;
    std::string line;
    bool inScene = false;
    int id = -1;
    int order = -1;
    const auto keep = [&] {
        if (inScene && id >= 0 && order >= 0) {
            orders[id] = order;
        }
    };
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '[') {
            keep();
            inScene = line.rfind("[scene.", 0) == 0;
            id = order = -1;
        } else if (inScene && line.rfind("scene=", 0) == 0) {
            // 6 and 14 are the lengths of "scene=" and "display.order=", so substr keeps just the
            // number.
            id = std::stoi(line.substr(6));
        } else if (inScene && line.rfind("display.order=", 0) == 0) {
            order = std::stoi(line.substr(14));
        }
    }
    // The last section has no header after it, so its pair is stored here.
    keep();
    return orders;
}

TEST_F(RealInputListWindowTest, DraggingARowReordersTheScenesAndAClickSwitches)
{
    addScenes();
    ASSERT_EQ(rowSceneIds(), (std::vector<int>{0, 1, 2}));
    // A click without a move switches.
    RealInput::clickAt(centreOf(sceneRow(1)));
    RealInput::pump(30);
    EXPECT_EQ(edit().getCurrentScene()->getId(), 1);
    // Scene 2 dragged above scene 1; the root stays first.
    const POINT from = centreOf(sceneRow(2));
    // Moves in steps of half a row, 3 pixels further each time, then jumps three rows up before
    // releasing. This takes scene 2's row above scene 1.
    const int pitch = sceneRow(1).rect.height;
    RealInput::moveTo(from);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 4; ++step) {
        RealInput::moveTo({from.x, from.y - step * pitch / 2 - 3});
    }
    RealInput::moveTo({from.x, from.y - 3 * pitch});
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    EXPECT_EQ(rowSceneIds(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(edit().getCurrentScene()->getId(), 1) << "a drag does not switch";
    // The root row does not move.
    const POINT root = centreOf(sceneRow(0));
    // Dragging the root row down three rows leaves the order unchanged.
    RealInput::moveTo(root);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::moveTo({root.x, root.y + pitch});
    RealInput::moveTo({root.x, root.y + 3 * pitch});
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    EXPECT_EQ(rowSceneIds(), (std::vector<int>{0, 2, 1}));
    save(picture(), L"scene-list.png");

    // The saved file is expected to keep the reordered list: root first, then 2, then 1.
    const std::filesystem::path saved = install_.data() / L"ordered.svp2";
    ASSERT_TRUE(edit().getProjectCommands().saveProject(saved.wstring(), false));
    const std::map<int, int> orders = savedDisplayOrders(saved);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_LT(orders.at(0), orders.at(2));
    EXPECT_LT(orders.at(2), orders.at(1));
}

std::string cp932(const std::wstring& text)
{
    // The first call with a null buffer returns the byte count in code page 932, and the second
    // fills a string of that size. An empty text gives an empty string.
    const int size =
        ::WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

TEST_F(ListWindowFixture, DroppedObjectFilesMakeScenesAndTextFilesAreRefused)
{
    const std::filesystem::path lro = install_.data() / L"dropped.LRO";
    // The object file is written in code page 932 with CRLF line ends.
    TempInstall::write(lro, cp932(L"[layrix]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n"
                                  L"[0]\r\nlayer=1\r\nstart=1\r\nend=10\r\n[0.0]\r\n_name=画像ファイル\r\n"));
    const auto drop = [this](const std::wstring& path) {
        Window::DropInfo info;
        info.files = {path};
        info.point = centreOf(sceneList().list);
        ::SendMessageW(mainWindow(), Window::DropTarget::dragOverMessage, 0, reinterpret_cast<LPARAM>(&info));
        // The drop message is sent only when drag-over accepted the file. accepted is cleared in
        // between, so the pair reports the drag-over answer and the drop answer separately.
        const bool over = info.accepted;
        info.accepted = false;
        if (over) {
            ::SendMessageW(mainWindow(), Window::DropTarget::dropMessage, 0, reinterpret_cast<LPARAM>(&info));
        }
        ::SendMessageW(mainWindow(), Window::DropTarget::dragEndMessage, 0, 0);
        // The list takes the file once the drop's answer is given.
        RealInput::pump(0);
        // Holds whether the drag-over accepted the file and whether the drop did.
        return std::make_pair(over, info.accepted);
    };
    // A text file and an unknown extension are both refused at drag-over, so no drop is sent for
    // them.
    EXPECT_EQ(drop((install_.data() / L"note.txt").wstring()), std::make_pair(false, false));
    EXPECT_EQ(drop((install_.data() / L"unknown.xyz").wstring()), std::make_pair(false, false));
    EXPECT_EQ(drop(lro.wstring()), std::make_pair(true, true));
    // Two rows: the root scene and the scene made from the file. The new scene becomes current and
    // holds the file's single object on layer 0.
    ASSERT_EQ(sceneList().list.items.size(), 2u);
    const int created = edit().getCurrentScene()->getId();
    EXPECT_NE(created, 0);
    EXPECT_EQ(edit().getCurrentScene()->getLayer(0).objects.size(), 1u);
    const std::vector<int> ids = rowSceneIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), created), ids.end());
}

} // namespace
} // namespace ComponentTest
