/*
 * Drives the timeline's object area with injected mouse and keyboard input on a fixture scene,
 * then checks the objects' frames and layers, the view's focus and selection, and the undo stack.
 * Each test adds objects with add(name, layer, start, end) and turns a frame and layer into a
 * client point with at(). The pointer moves through drag, moveHolding or RealInput calls, and the
 * assertions read the view right afterwards, so each check relies on those calls having delivered
 * their input first. Ctrl selections are read before Ctrl is released, because the release empties
 * them.
 */
#include "TimelineFixture.h"

#include "../../window/MenuItems.h"
#include "../../window/ToolTipText.h"
#include "window/ToolTips.h"

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// Objects on a fixture scene, driven with real input. They move the real pointer: the suite
// runs alone.
class RealInputTimelineObjectTest : public TimelineFixture {
protected:
    // Each test starts with this far object in place, so the scene is long before the test adds
    // its own objects.
    RealInputTimelineObjectTest()
    {
        // The scene runs to frame 2999, far from the objects the tests move.
        add(EditTest::videoInputName, 9, 2900, 2999);
        // Injected input goes to whatever window is in front, so the main window must be there
        // before any test moves the pointer.
        RealInput::bringToFront(mainWindow());
    }

    // A reference into the view, read after each input step, so it shows the selection as the last
    // handled message left it.
    const std::vector<std::shared_ptr<Edit::Object>>& selection() { return view().selection.objects; }
};

// A drag from frame 350 to 400 shifts the object by 50: 300..399 becomes 350..449, and the length
// of 100 frames stays the same.
TEST_F(RealInputTimelineObjectTest, DraggingAnObjectMovesItAndOneUndoPutsItBack)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    drag(at(350, 1), at(400, 1));
    EXPECT_EQ(object->start, 350);
    EXPECT_EQ(object->end, 449);
    EXPECT_EQ(object->layer, 1);
    EXPECT_EQ(view().focusObject, object) << "a plain click focuses";
    EXPECT_TRUE(selection().empty()) << "and leaves no selection once Ctrl is up";
    EXPECT_FALSE(undo().isGroupOpen());
    undo().undo();
    EXPECT_EQ(object->start, 300);
    EXPECT_EQ(object->end, 399);
}

// Unsnapped, the offset of 53 gives 353..452; the other object starts 3 frames past the end + 1 of
// 453, so the snap adds 3 and gives 356..455.
TEST_F(RealInputTimelineObjectTest, AMoveSnapsWithinNineFramesOfAnotherObject)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    add(EditTest::audioInputName, 2, 456, 600);
    // The end + 1 would land at 453, three frames before the other's start.
    drag(at(350, 1), at(403, 1));
    EXPECT_EQ(object->start, 356);
    EXPECT_EQ(object->end, 455);
}

// The drop at +20 on layer 2 would give 320..419, which overlaps 300..449. Ending at 299 means a
// shift of 120 to the left, and starting at 450 a shift of 130 to the right, so the left place
// wins.
TEST_F(RealInputTimelineObjectTest, ADropOnAnOccupiedPlaceLandsOnTheNearestFreeOne)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    add(EditTest::audioInputName, 2, 300, 449);
    drag(at(350, 1), at(370, 2));
    EXPECT_EQ(object->layer, 2);
    EXPECT_EQ(object->start, 200) << "120 frames left beats 130 frames right";
    EXPECT_EQ(object->end, 299);
    // Layer and frames come back in one undo, so the move to another layer is a single step.
    undo().undo();
    EXPECT_EQ(object->layer, 1);
    EXPECT_EQ(object->start, 300);
}

// The grab at 398 is near the end, so the right edge follows the +30 and the end goes from 399 to
// 429; the grab at 301 takes the start instead.
TEST_F(RealInputTimelineObjectTest, DraggingTheRightEdgeTrimsAndTheLeftEdgeKeepsItsNeighbour)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    add(EditTest::videoInputName, 1, 100, 199);
    drag(at(398, 1), at(428, 1));
    EXPECT_EQ(object->start, 300);
    EXPECT_EQ(object->end, 429);
    // The start stops one frame after the previous object's end.
    drag(at(301, 1), at(150, 1));
    EXPECT_EQ(object->start, 200);
    EXPECT_EQ(object->end, 429);
    // The two edge drags are two steps, undone in reverse order: the start first, then the end.
    undo().undo();
    EXPECT_EQ(object->start, 300);
    undo().undo();
    EXPECT_EQ(object->end, 399);
}

// A band started with Ctrl held adds to the Ctrl-click selection instead of replacing it, and only
// the rows the band passes over count.
TEST_F(RealInputTimelineObjectTest, CtrlClicksAndABandSelectUntilCtrlIsReleased)
{
    const auto a = add(EditTest::videoInputName, 1, 100, 199);
    const auto b = add(EditTest::videoInputName, 1, 300, 399);
    const auto c = add(EditTest::audioInputName, 3, 150, 249);
    const auto d = add(EditTest::audioInputName, 4, 150, 249);

    moveHolding(at(150, 1), VK_CONTROL);
    RealInput::clickAt(at(150, 1));
    moveHolding(at(350, 1), VK_CONTROL);
    RealInput::clickAt(at(350, 1));
    EXPECT_EQ(selection().size(), 2u);
    EXPECT_TRUE(a->selected && b->selected);

    // A band from empty space over layer 3 only.
    moveHolding(at(120, 3), VK_CONTROL);
    // The press lands at frame 120 on layer 3, before c's start of 150, so it begins a band and
    // not a move.
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    moveHolding(at(200, 3), VK_CONTROL);
    moveHolding(at(260, 3), VK_CONTROL);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(selection().size(), 3u);
    EXPECT_TRUE(c->selected);
    EXPECT_FALSE(d->selected);

    // Releasing Ctrl empties the selection and clears each object's selected flag.
    RealInput::key(VK_CONTROL, true);
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(a->selected || b->selected || c->selected);
}

// The fixture's zoom here is one frame per pixel, so a pan of 100 pixels moves the first frame by
// 100.
TEST_F(RealInputTimelineObjectTest, ARightDragPansTheView)
{
    // Layers far down give the view room to scroll vertically.
    add(EditTest::videoInputName, 60, 0, 10);
    timeline().setView(3, 500, 0);
    ASSERT_EQ(view().displayFrame, 500);
    const int layers = view().displayLayer;
    ASSERT_EQ(layers, 3);
    // Moving the pointer 100 pixels left and two rows up makes the content follow: the first frame
    // goes from 500 to 600 and the first layer from 3 to 5.
    drag(areaPoint(400, 100), areaPoint(300, 100 - 2 * timeline().layerHeight), MOUSEEVENTF_RIGHTDOWN,
         MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(view().displayFrame, 600) << "the content follows the pointer";
    EXPECT_EQ(view().displayLayer, layers + 2);
    // 150 pixels to the right brings the first frame from 600 back to 450, and the layer stays
    // because y does not change.
    drag(areaPoint(300, 100), areaPoint(450, 100), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(view().displayFrame, 450);
    EXPECT_EQ(view().displayLayer, layers + 2);
}

// The drag is left unfinished on purpose: start 300 plus the offset of 30 gives 330 while the undo
// group is still open.
TEST_F(RealInputTimelineObjectTest, ALostCaptureEndsTheGestureAndCommitsItsStep)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    RealInput::moveTo(at(350, 1));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::moveTo(at(370, 1));
    RealInput::moveTo(at(380, 1));
    EXPECT_TRUE(undo().isGroupOpen());
    EXPECT_EQ(object->start, 330);
    // Another window takes the capture in the middle of the drag.
    ::ReleaseCapture();
    // The pump lets the capture-change message reach the area, which ends the gesture and closes
    // the group.
    RealInput::pump(30);
    EXPECT_FALSE(undo().isGroupOpen()) << "an open group would block every shortcut";
    EXPECT_FALSE(area().isGestureRunning());
    // The late button release comes after the gesture has ended; the undo after it shows that the
    // move of 30 was stored as one step.
    RealInput::button(MOUSEEVENTF_LEFTUP);
    undo().undo();
    EXPECT_EQ(object->start, 300);
}

// The grab at 398 takes the right edge, and the offset of 22 moves the end from 399 to 421.
TEST_F(RealInputTimelineObjectTest, AnEdgeDragShowsItsTimeAndArrowKeysStepByAFrame)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    RealInput::moveTo(at(398, 1));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::moveTo(at(410, 1));
    RealInput::moveTo(at(420, 1));
    EXPECT_EQ(object->end, 421);
    EXPECT_TRUE(Window::ToolTips::isShown()) << "the time of the dragged edge";
    // While the drag is still running, each arrow key moves the dragged edge one frame: right,
    // right, left nets +1, so the end is 422.
    RealInput::pressKeys({}, VK_RIGHT);
    RealInput::pressKeys({}, VK_RIGHT);
    RealInput::pressKeys({}, VK_LEFT);
    EXPECT_EQ(object->end, 422);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    // Read once the release was handled: its capture change ends the drag and takes the tip. The
    // pointer then rests on the object, whose hover may show the object's own tip meanwhile.
    EXPECT_TRUE(pumpUntil([] { return ::GetCapture() == nullptr; })) << "the release ends the drag";
    // A tip may still be showing from the hover, so the check fails only on a tip whose text
    // contains " ( ", which the test uses to tell the edge-time tip apart.
    EXPECT_FALSE(Window::ToolTips::isShown() && WindowTest::toolTipText().find(L" ( ") != std::wstring::npos)
        << "the edge's time goes with the drag";
    undo().undo();
    EXPECT_EQ(object->end, 399) << "keys and drag are one step";
}

// The second click at the same point counts as a double-click on the focus object.
TEST_F(RealInputTimelineObjectTest, ADoubleClickOnTheFocusObjectClearsTheFocus)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    RealInput::clickAt(at(350, 1));
    EXPECT_EQ(view().focusObject, object);
    RealInput::clickAt(at(350, 1));
    EXPECT_EQ(view().focusObject, nullptr);
}

// A Ctrl-click on an object that is already selected removes just that object; the other stays
// selected until Ctrl is released.
TEST_F(RealInputTimelineObjectTest, CtrlClickOnASelectedObjectTakesItOutAgain)
{
    const auto a = add(EditTest::videoInputName, 1, 100, 199);
    const auto b = add(EditTest::videoInputName, 1, 300, 399);
    moveHolding(at(150, 1), VK_CONTROL);
    RealInput::clickAt(at(150, 1));
    moveHolding(at(350, 1), VK_CONTROL);
    RealInput::clickAt(at(350, 1));
    ASSERT_EQ(selection().size(), 2u);
    moveHolding(at(150, 1), VK_CONTROL);
    RealInput::clickAt(at(150, 1));
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(selection().size(), 1u);
    RealInput::key(VK_CONTROL, true);
    EXPECT_TRUE(selection().empty());
}

// Frames 301 and 398 lie one frame inside b's start and end, so they hit b's edges; frame 350 hits
// its body.
TEST_F(RealInputTimelineObjectTest, CtrlDoubleClicksSelectRunsOfTheLayer)
{
    const auto a = add(EditTest::videoInputName, 1, 100, 199);
    const auto b = add(EditTest::videoInputName, 1, 300, 399);
    const auto c = add(EditTest::videoInputName, 1, 500, 599);
    struct Case {
        const char* name;
        int frame;
        bool a;
        bool c;
    };
    const Case cases[] = {
        {"the body: the whole layer", 350, true, true},
        {"the left edge: the objects before", 301, true, false},
        {"the right edge: the objects after", 398, false, true},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.name);
        moveHolding(at(run.frame, 1), VK_CONTROL);
        RealInput::clickAt(at(run.frame, 1));
        RealInput::clickAt(at(run.frame, 1));
        EXPECT_EQ(a->selected, run.a);
        EXPECT_TRUE(b->selected) << "the clicked object stays";
        EXPECT_EQ(c->selected, run.c);
        // Releasing Ctrl empties the selection, so each case starts with nothing selected.
        RealInput::key(VK_CONTROL, true);
        EXPECT_TRUE(selection().empty());
    }
}

// The position comes back as (layer, frame), and it is empty when the pointer is outside the
// object rows.
TEST_F(RealInputTimelineObjectTest, PasteFindsTheLayerAndFrameUnderThePointer)
{
    RealInput::moveTo(at(350, 2));
    const auto position = area().getPointerPosition();
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->first, 2);
    EXPECT_EQ(position->second, 350);
    RealInput::moveTo(clientPoint(timeline().sceneButton.rect.x + 2, timeline().sceneButton.rect.y + 2));
    EXPECT_FALSE(area().getPointerPosition().has_value()) << "not over the rows";
}

// The chooser seam records every item of the popup menu and returns 0, so no command runs. Its
// scope ends before the check, which removes the seam again.
TEST_F(RealInputTimelineObjectTest, TheSceneButtonMenuHoldsTheSceneCommands)
{
    std::vector<std::wstring> items;
    {
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
                for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                    const std::wstring text = WindowTest::itemText(menu, i);
                    const bool grey = (::GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
                    // Separators have empty text and are never tagged as grey, so they show up as
                    // a bare empty string.
                    items.push_back(text + (grey && !text.empty() ? L" (grey)" : L""));
                }
                return 0;
            });
        const Window::Rect& button = timeline().sceneButton.rect;
        RealInput::clickAt(clientPoint(button.x + button.width / 2, button.y + button.height / 2),
                           MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    }
    // With only one scene in place, the second and third items are expected greyed.
    EXPECT_EQ(items, (std::vector<std::wstring>{L"シーンを新規作成", L"シーンを削除 (grey)", L"シーンを複製 (grey)",
                                                L"", L"シーン名を変更", L"シーンの設定"}));
}

} // namespace
} // namespace ComponentTest
