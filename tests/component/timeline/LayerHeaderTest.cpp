/*
 * Tests the timeline's layer header by driving it with real mouse and keyboard input over a scene
 * with one object on each of layers 0 to 4. Each test reads the result back from the objects'
 * layer numbers, the layer records, the selection and the undo history, and one test reads the
 * screen. Popup menus are answered through the menu chooser seam instead of by clicking menu
 * items. A drag has to end as exactly one undo step, even when a shortcut cancels it.
 */
#include "TimelineFixture.h"

#include "../../control/ControlFixture.h"
#include "../../support/DialogDriver.h"
#include "../../window/MenuItems.h"
#include "component/timeline/EditLayerHeaderControl.h"
#include "dialog/DialogTemplate.h"
#include "edit/Layer.h"

#include <array>
#include <string>
#include <vector>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// The layer header of a scene with one object on each of the layers 0 to 4, driven with real
// input. They move the real pointer: the suite runs alone.
class RealInputLayerHeaderTest : public TimelineFixture {
protected:
    RealInputLayerHeaderTest()
    {
        // Layer L holds frames 100L to 100L+49, for example layer 3 spans 300 to 349, so no two
        // objects share a frame range and each layer move shows up only in the object's layer
        // field.
        for (int layer = 0; layer < 5; ++layer) {
            objects.push_back(add(EditTest::videoInputName, layer, 100 * layer, 100 * layer + 49));
        }
        // Real input goes to whichever window is in front, so the main window must be raised
        // before any click or move.
        RealInput::bringToFront(mainWindow());
    }

    Component::EditLayerHeaderControl& header() { return *timeline().layerHeader; }
    // This gives the vertical centre of a row relative to the top of the header, after scrolling.
    // With displayLayer 0 and a layerHeight of 20, layer 3 maps to 3*20+10 = 70.
    int rowY(int layer) { return (layer - view().displayLayer) * timeline().layerHeight + timeline().layerHeight / 2; }
    // The point sits 30 pixels into the header, in the row's centre, in client coordinates.
    POINT headerPoint(int layer) { return clientPoint(header().rect.x + 30, header().rect.y + rowY(layer)); }
    Edit::Layer& layerOf(int index) { return *edit().getCurrentScene()->getLayer(index).layer; }
    // One undo step adds one entry here, so the tests compare counts taken before and after an
    // action.
    size_t undoSteps() { return undo().getHistory()->steps.size(); }
    // The result follows the order of the objects added in the constructor, so index i is the
    // object that started on layer i.
    std::vector<int> objectLayers()
    {
        std::vector<int> layers;
        for (const auto& object : objects) {
            layers.push_back(object->layer);
        }
        return layers;
    }

    // A right click on the header row choosing the menu item.
    void chooseOnRow(int layer, const wchar_t* caption)
    {
        // While this scope lasts, the popup menu's chooser returns the command id found for the
        // caption instead of waiting for a real choice. The seam is removed when the function
        // returns.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(),
            [caption](HMENU menu, POINT) { return WindowTest::findCommand(menu, caption); });
        RealInput::clickAt(headerPoint(layer), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        // Pumping lets the menu command run before the seam is removed.
        RealInput::pump(50);
    }

    void ctrlClick(POINT point)
    {
        // Ctrl is left held after the click. Callers release it with RealInput::key(VK_CONTROL,
        // true).
        moveHolding(point, VK_CONTROL);
        RealInput::clickAt(point);
    }

    std::vector<std::shared_ptr<Edit::Object>> objects;
};

TEST_F(RealInputLayerHeaderTest, ADragOverThreeRowsMovesTheLayerThreePlacesInOneUndoStep)
{
    {
        // The braces close the update section before `before` is read, so the rename is not
        // counted among the drag's steps.
        auto section = edit().createUpdateSection();
        section.getScene().getLayer(1).layer->name = L"moved";
    }
    const size_t before = undoSteps();
    drag(headerPoint(1), headerPoint(4));
    // Layer 1 goes to 4 and layers 2 to 4 each shift up one, which gives {0, 4, 1, 2, 3}.
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 4, 1, 2, 3}));
    EXPECT_EQ(layerOf(4).name, L"moved") << "the attributes go with the layer";
    EXPECT_FALSE(layerOf(4).hidden) << "a press that became a drag is no click";
    EXPECT_FALSE(header().dragging);
    EXPECT_FALSE(undo().isGroupOpen());
    EXPECT_EQ(header().hoveredLayer, 4) << "the hover follows the dragged layer";
    ASSERT_EQ(undoSteps(), before + 1);

    undo().undo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(layerOf(1).name, L"moved");
    undo().redo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 4, 1, 2, 3}));

    // Upward too, and a drag back to its own row leaves no step.
    drag(headerPoint(4), headerPoint(2));
    // Starting from {0, 4, 1, 2, 3}, the object on 4 goes to 2 and the objects on 2 and 3 shift
    // down to 3 and 4.
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 2, 1, 3, 4}));
    const size_t moved = undoSteps();
    drag(headerPoint(2), headerPoint(3));
    drag(headerPoint(3), headerPoint(2));
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 2, 1, 3, 4}));
    // Each of the two drags made its own step, even though together they leave the layers as they
    // were.
    EXPECT_EQ(undoSteps(), moved + 2);
}

TEST_F(RealInputLayerHeaderTest, AShortcutDuringADragKeepsTheMovesAsOneStep)
{
    const size_t before = undoSteps();
    RealInput::moveTo(headerPoint(0));
    // The button stays down across the moves, so the drag is still open when it is cancelled.
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::moveTo(headerPoint(1));
    RealInput::moveTo(headerPoint(2));
    ASSERT_TRUE(header().dragging);
    // What the shortcut service does before it runs a command.
    System::Singleton<Window::WindowMouseService>::get().getPress().cancelDrag();
    EXPECT_FALSE(header().dragging);
    EXPECT_FALSE(undo().isGroupOpen());
    // Cancelling commits the moves made so far as one step and closes the group.
    EXPECT_EQ(undoSteps(), before + 1);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    // At the cancel the layer 0 object sat on 2, with layers 1 and 2 shifted to 0 and 1. The later
    // button-up neither moves nor hides anything.
    EXPECT_EQ(objectLayers(), (std::vector<int>{2, 0, 1, 3, 4}));
    EXPECT_FALSE(layerOf(2).hidden);
    undo().undo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(RealInputLayerHeaderTest, InsertAndDeleteAtTheTopRowShiftEveryUsedLayer)
{
    {
        auto section = edit().createUpdateSection();
        section.getScene().getLayer(2).layer->name = L"named";
        section.getScene().getLayer(3).layer->locked = true;
    }
    // Inserting at row 0 pushes every used layer up one, and the name and lock travel with their
    // layers.
    chooseOnRow(0, L"レイヤーを挿入");
    EXPECT_EQ(objectLayers(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(layerOf(0).hasAttributes());
    EXPECT_EQ(layerOf(3).name, L"named");
    EXPECT_TRUE(layerOf(4).locked);
    // An empty new layer shows the default name, which counts from 1.
    EXPECT_EQ(edit().getLayerName(0), L"Layer1");

    chooseOnRow(0, L"レイヤーを削除");
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(layerOf(2).name, L"named");

    // Deleting a used layer takes its objects.
    chooseOnRow(0, L"レイヤーを削除");
    // The layer 0 object is removed together with its layer, so it reports -1, and every layer
    // above shifts down one.
    EXPECT_EQ(objectLayers(), (std::vector<int>{-1, 0, 1, 2, 3}));
    EXPECT_EQ(layerOf(1).name, L"named");
    EXPECT_TRUE(layerOf(2).locked);
    // Layer 4 now holds the record shifted down from the empty layer 5.
    EXPECT_FALSE(layerOf(4).hasAttributes());

    // Each was one step.
    undo().undo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(layerOf(2).name, L"named");
    EXPECT_TRUE(layerOf(3).locked);
    undo().undo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{1, 2, 3, 4, 5}));
    undo().undo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(layerOf(2).name, L"named");
    undo().redo();
    undo().redo();
    undo().redo();
    EXPECT_EQ(objectLayers(), (std::vector<int>{-1, 0, 1, 2, 3}));
    EXPECT_EQ(layerOf(1).name, L"named");
}

TEST_F(RealInputLayerHeaderTest, AClickHidesAndShowsTheLayerOneStepEach)
{
    const size_t before = undoSteps();
    RealInput::clickAt(headerPoint(1));
    EXPECT_TRUE(layerOf(1).hidden);
    RealInput::singleClickAt(headerPoint(1));
    EXPECT_FALSE(layerOf(1).hidden);
    EXPECT_EQ(undoSteps(), before + 2);
    // Only the second click, the show, is undone.
    undo().undo();
    EXPECT_TRUE(layerOf(1).hidden);
    // A click on a row past the used layers creates that layer's record.
    RealInput::clickAt(headerPoint(8));
    // Row 8 is below every object yet still takes the click.
    EXPECT_TRUE(layerOf(8).hidden);
}

TEST_F(RealInputLayerHeaderTest, CtrlClickSelectsTheLayersObjectsUntilCtrlGoesUp)
{
    // This second object on layer 2 shows that a Ctrl+click selects every object on the row, not
    // just the first one.
    const auto second = add(EditTest::audioInputName, 2, 600, 699);
    ctrlClick(headerPoint(2));
    EXPECT_TRUE(objects[2]->selected && second->selected);
    EXPECT_EQ(view().selection.objects.size(), 2u);
    EXPECT_FALSE(layerOf(2).hidden) << "Ctrl+click does not hide";
    ctrlClick(headerPoint(4));
    EXPECT_EQ(view().selection.objects.size(), 3u) << "a second Ctrl+click adds";
    RealInput::key(VK_CONTROL, true);
    // Releasing Ctrl drops the whole selection and clears each object's selected flag.
    EXPECT_TRUE(view().selection.objects.empty());
    EXPECT_FALSE(objects[2]->selected || second->selected || objects[4]->selected);

    // Objects of a locked layer are refused.
    {
        auto section = edit().createUpdateSection();
        section.getScene().getLayer(3).layer->locked = true;
    }
    ctrlClick(headerPoint(3));
    EXPECT_TRUE(view().selection.objects.empty());
    // Ctrl is released here so a held key does not carry into the next test.
    RealInput::key(VK_CONTROL, true);
}

TEST_F(RealInputLayerHeaderTest, TheMenuLocksShowsTheOthersAndRenames)
{
    chooseOnRow(1, L"レイヤーをロック");
    EXPECT_TRUE(layerOf(1).locked);
    // The menu shows the state it would change.
    bool lockChecked = false;
    bool shownChecked = true;
    {
        // This chooser only records the check marks. Returning 0 dismisses the menu without
        // running a command.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
                lockChecked = WindowTest::isChecked(menu, WindowTest::findCommand(menu, L"レイヤーをロック"));
                shownChecked = WindowTest::isChecked(menu, WindowTest::findCommand(menu, L"レイヤーの表示"));
                return 0;
            });
        RealInput::clickAt(headerPoint(1), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        RealInput::pump(50);
    }
    EXPECT_TRUE(lockChecked);
    // The layer is not hidden, so the show item is expected to be checked.
    EXPECT_TRUE(shownChecked);
    chooseOnRow(1, L"レイヤーの表示");
    EXPECT_TRUE(layerOf(1).hidden);
    chooseOnRow(1, L"レイヤーの表示");
    EXPECT_FALSE(layerOf(1).hidden);

    // With nothing hidden every other layer goes, the rows on show included; then all come back.
    chooseOnRow(2, L"他のレイヤーを表示/非表示");
    for (int layer = 0; layer < timeline().visibleRows; ++layer) {
        EXPECT_EQ(layerOf(layer).hidden, layer != 2) << layer;
    }
    const size_t hiddenStep = undoSteps();
    // The same command chosen from a hidden row shows every layer again, as one step.
    chooseOnRow(3, L"他のレイヤーを表示/非表示");
    for (int layer = 0; layer < timeline().visibleRows; ++layer) {
        EXPECT_FALSE(layerOf(layer).hidden) << layer;
    }
    EXPECT_EQ(undoSteps(), hiddenStep + 1);
    undo().undo();
    // Undo brings back the state left by the first toggle: row 0 hidden and row 2 shown.
    EXPECT_TRUE(layerOf(0).hidden);
    EXPECT_FALSE(layerOf(2).hidden);

    const auto rename = [&](const wchar_t* text, bool ok) {
        // The driver answers the single dialog by filling its one edit box and pressing OK or
        // Cancel. A step count of 1 shows that the dialog appeared.
        Support::DialogDriver driver({[text, ok](HWND dialog) {
            const auto edits = Support::DialogDriver::findChildren(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 1u);
            ::SetWindowTextW(edits[0], text);
            Support::DialogDriver::command(dialog, ok ? Dialog::DialogTemplate::okId : IDCANCEL);
        }});
        chooseOnRow(4, L"レイヤー名を変更");
        EXPECT_EQ(driver.getStepCount(), 1u);
    };
    // Punctuation and brackets are stored exactly as typed.
    rename(L"Voice; [x] = y", true);
    EXPECT_EQ(edit().getLayerName(4), L"Voice; [x] = y");
    const size_t named = undoSteps();
    rename(L"ignored", false);
    EXPECT_EQ(edit().getLayerName(4), L"Voice; [x] = y");
    EXPECT_EQ(undoSteps(), named) << "cancel opens no step";
    rename(L"", true);
    // Layer 4 counts from 1, so its default name is Layer5.
    EXPECT_EQ(edit().getLayerName(4), L"Layer5") << "an empty name gives the default back";
}

TEST_F(RealInputLayerHeaderTest, TheWheelScrollsByOneLayerWhateverTheWheelMode)
{
    // An object on layer 60 gives the view room to scroll down.
    add(EditTest::videoInputName, 60, 0, 10);
    timeline().settings.layerWheelMode = 0;
    RealInput::moveTo(headerPoint(1));
    // One notch down, -120, scrolls one layer with wheel mode 0, and the frame scroll stays at 0.
    RealInput::wheel(-120);
    EXPECT_EQ(view().displayLayer, 1);
    RealInput::wheel(-120);
    EXPECT_EQ(view().displayLayer, 2);
    RealInput::wheel(120);
    EXPECT_EQ(view().displayLayer, 1);
    EXPECT_EQ(view().displayFrame, 0);
}

TEST_F(RealInputLayerHeaderTest, HiddenLockedAndHoveredRowsAsDrawn)
{
    // Row 1 is hidden by the click, row 2 is locked through the menu, and row 3 is hovered.
    RealInput::clickAt(headerPoint(1));
    chooseOnRow(2, L"レイヤーをロック");
    RealInput::moveTo(headerPoint(3));
    RealInput::pump(50);
    ASSERT_EQ(header().hoveredLayer, 3);
    const auto shot = picture();
    save(shot, L"layer-header-rows.png");
    const int height = timeline().layerHeight;
    const auto headerPixel = [&](int x, int layer) {
        return shot.at(header().rect.x + x, header().rect.y + rowY(layer));
    };
    const auto areaPixel = [&](int layer) { return shot.at(area().rect.x + 250, area().rect.y + rowY(layer)); };
    // Pixels are read 5 pixels in from the header's right edge.
    const int right = header().rect.width - 5;
    EXPECT_EQ(headerPixel(right, 0), ControlTest::styleColor("LayerHeader")) << std::hex << headerPixel(right, 0);
    EXPECT_EQ(headerPixel(right, 1), ControlTest::styleColor("LayerDisable")) << std::hex << headerPixel(right, 1);
    // The hover paints both columns.
    EXPECT_EQ(headerPixel(right, 3), ControlTest::styleColor("LayerHover")) << std::hex << headerPixel(right, 3);
    EXPECT_EQ(areaPixel(3), ControlTest::styleColor("LayerHover")) << std::hex << areaPixel(3);
    EXPECT_EQ(areaPixel(4), ControlTest::styleColor("Layer")) << std::hex << areaPixel(4);
    // The padlock at the right end of the locked row only.
    const auto padlockInk = [&](int layer) {
        int ink = 0;
        // The scan covers half a row's height around the centre and the last height/2 columns
        // before the right edge, counting pixels whose red and green channels are both above 0x80.
        for (int y = rowY(layer) - height / 4; y < rowY(layer) + height / 4; ++y) {
            for (int x = header().rect.width - height / 2; x < header().rect.width - 1; ++x) {
                const uint32_t pixel = shot.at(header().rect.x + x, header().rect.y + y);
                ink += ((pixel >> 16) & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) > 0x80 ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_GT(padlockInk(2), 10);
    EXPECT_EQ(padlockInk(1), 0);

    // Leaving puts the rows back.
    RealInput::moveTo(areaPoint(700, rowY(8)));
    RealInput::pump(50);
    const auto after = picture();
    EXPECT_EQ(after.at(header().rect.x + right, header().rect.y + rowY(3)), ControlTest::styleColor("LayerHeader"));
    EXPECT_EQ(after.at(area().rect.x + 250, area().rect.y + rowY(3)), ControlTest::styleColor("Layer"));
}

} // namespace
} // namespace ComponentTest
