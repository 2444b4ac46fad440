#include "TimelineFixture.h"

#include "../../window/MenuItems.h"
#include "../../window/ToolTipText.h"
#include "window/DropTarget.h"
#include "window/ToolTips.h"

#include <commctrl.h>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// The object menu of the timeline's object area, opened with real right clicks; the chooser
// stands in for the user's pick. They move the real pointer: the suite runs alone.
class RealInputTimelineMenuTest : public TimelineFixture {
protected:
    RealInputTimelineMenuTest()
    {
        add(EditTest::videoInputName, 9, 2900, 2999);
        RealInput::bringToFront(mainWindow());
    }

    // The items of the menu as "text" or "text (grey)", separators left out, submenus flattened.
    static void describe(HMENU menu, std::vector<std::wstring>& items)
    {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            const std::wstring text = WindowTest::itemText(menu, i);
            if (!text.empty()) {
                const bool grey = (::GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
                items.push_back(text + (grey ? L" (grey)" : L""));
            }
            if (HMENU sub = ::GetSubMenu(menu, i)) {
                describe(sub, items);
            }
        }
    }

    // A real right click at the point; the menu's items, and the item with `choose` picked.
    std::vector<std::wstring> rightClick(POINT point, const wchar_t* choose = nullptr)
    {
        std::vector<std::wstring> items;
        {
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
                    describe(menu, items);
                    return choose ? WindowTest::findCommand(menu, choose) : 0;
                });
            RealInput::clickAt(point, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            RealInput::pump(50);
        }
        return items;
    }

    static bool has(const std::vector<std::wstring>& items, const std::wstring& item)
    {
        return std::find(items.begin(), items.end(), item) != items.end();
    }
};

TEST_F(RealInputTimelineMenuTest, ARightClickOnAnObjectRunsTheObjectCommandsOnItAlone)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    const auto other = add(EditTest::videoInputName, 2, 300, 399);
    const std::vector<std::wstring> items = rightClick(at(350, 1), L"コピー");
    EXPECT_EQ(items, (std::vector<std::wstring>{L"切り取り", L"コピー", L"貼り付け (grey)", L"削除", L"複製", L"分割",
                                                L"左側に詰める", L"切り取りして詰める", L"切り出し (grey)",
                                                L"長さを変更", L"中間点を追加", L"中間点を削除 (grey)",
                                                L"グループ化 (grey)", L"グループ解除 (grey)", L"エイリアスを作成"}));
    ASSERT_EQ(edit().getClipboard().objects.size(), 1u) << "the clicked object alone";
    EXPECT_TRUE(view().selection.objects.empty()) << "the click selection ends after the command";
    EXPECT_FALSE(object->selected || other->selected);

    // Pasted at the clicked layer and the frame snapped to the object's end + 1 (402 -> 400).
    const std::vector<std::wstring> again = rightClick(at(402, 1), L"貼り付け");
    EXPECT_TRUE(has(again, L"貼り付け"));
    const auto pasted = timeline().scene().getLayer(1).getObject(400);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->start, 400);
    EXPECT_EQ(pasted->end, 499);
}

TEST_F(RealInputTimelineMenuTest, MiddlePointItemsFollowTheClickedPointAndTheSplitFrameOption)
{
    const auto object = add(EditTest::videoInputName, 1, 300, 399);
    object->points = {50};
    timeline().refreshView(-1);
    // On the middle point at 350: it can go.
    rightClick(at(350, 1), L"中間点を削除");
    EXPECT_TRUE(object->points.empty());
    // The split at the clicked frame, then with the option at the cursor frame.
    rightClick(at(320, 1), L"分割");
    ASSERT_TRUE(timeline().scene().getLayer(1).getObject(320));
    EXPECT_EQ(timeline().scene().getLayer(1).getObject(320)->start, 320);
    edit().settings.addSectionSplitByCursorFrame = 1;
    view().cursorFrame = 360;
    rightClick(at(330, 1), L"分割");
    const auto right = timeline().scene().getLayer(1).getObject(360);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->start, 360);
    // The cursor outside every target: nothing to split.
    view().cursorFrame = 1000;
    EXPECT_TRUE(has(rightClick(at(330, 1)), L"分割 (grey)"));
    edit().settings.addSectionSplitByCursorFrame = 0;
}

TEST_F(RealInputTimelineMenuTest, OptionalItemsAppearOnlyWhereTheyApply)
{
    const auto camera = add(EditTest::cameraName, 1, 100, 199);
    const auto movie = add(EditTest::movieInputName, 3, 100, 199);
    std::static_pointer_cast<EditTest::MovieInput>(movie->effects.front())->audioTracks = 1;
    // A movie with sound offers the separation.
    EXPECT_TRUE(has(rightClick(at(150, 3)), L"音声を分離"));
    EXPECT_FALSE(has(rightClick(at(150, 1)), L"音声を分離"));

    // A layer-range object and another selected, through Ctrl clicks: the range reaches layer 3.
    RealInput::moveTo(at(150, 1));
    RealInput::key(VK_CONTROL, false);
    RealInput::clickAt(at(150, 1));
    RealInput::moveTo(at(150, 3));
    RealInput::key(VK_CONTROL, false);
    RealInput::clickAt(at(150, 3));
    ASSERT_EQ(view().selection.objects.size(), 2u);
    RealInput::moveTo(at(600, 5));
    RealInput::key(VK_CONTROL, false);
    const std::vector<std::wstring> items = rightClick(at(600, 5), L"対象レイヤー範囲を調整");
    EXPECT_TRUE(has(items, L"対象レイヤー範囲を調整"));
    EXPECT_TRUE(has(items, L"中間点を追加 (grey)")) << "Ctrl on empty space: no clicked object";
    EXPECT_TRUE(has(items, L"中間点を削除 (grey)"));
    EXPECT_FALSE(has(items, L"音声を分離")) << "two targets";
    EXPECT_EQ(camera->getLayerRangeItem()->value, 2);
    RealInput::key(VK_CONTROL, true);
    EXPECT_TRUE(view().selection.objects.empty());
    undo().undo();
    EXPECT_EQ(camera->getLayerRangeItem()->value, 0);
}

TEST_F(RealInputTimelineMenuTest, TheHoverTipNamesTheFirstEffect)
{
    add(EditTest::videoInputName, 1, 300, 399);
    RealInput::moveTo(at(350, 1));
    area().procHover();
    EXPECT_TRUE(Window::ToolTips::isShown());
    EXPECT_EQ(WindowTest::toolTipText(), EditTest::videoInputName);
    Window::ToolTips::hide();
    RealInput::moveTo(at(600, 1));
    area().procHover();
    EXPECT_FALSE(Window::ToolTips::isShown()) << "nothing under the pointer";
}

TEST_F(RealInputTimelineMenuTest, FilesDraggedOverShowTheMarkerAndDropOnConsecutiveLayers)
{
    const int x = static_cast<int>(timeline().px(200));
    // From the screen: a printed picture would repaint the temporary line away.
    const auto column = [&] {
        RealInput::pump(50);
        const POINT top = areaPoint(x, 0);
        const WindowTest::ScreenPicture shot({top.x, top.y, top.x + 1, top.y + area().rect.height});
        std::vector<uint32_t> pixels;
        for (int y = 2; y < area().rect.height; y += 7) {
            pixels.push_back(shot.at(0, y));
        }
        return pixels;
    };
    // The column once it shows the line or no longer does; a loaded machine repaints late. What
    // it shows after five seconds otherwise.
    const auto columnOnce = [&](bool differs, const std::vector<uint32_t>& from) {
        std::vector<uint32_t> shown = column();
        for (int i = 0; i < 100 && (shown != from) != differs; ++i) {
            shown = column();
        }
        return shown;
    };
    const std::vector<uint32_t> before = column();
    Window::DropInfo drop;
    drop.files = {LR"(C:\media\a.png)", LR"(C:\media\b.wav)", LR"(C:\media\c.avi)"};
    EXPECT_TRUE(area().procDragOver(x, rowY(2), drop));
    EXPECT_TRUE(Window::ToolTips::isShown());
    EXPECT_NE(columnOnce(true, before), before) << "the guide line at the frame";
    area().procDragLeave();
    EXPECT_EQ(columnOnce(false, before), before) << "and gone again";

    EXPECT_TRUE(area().procDrop(x, rowY(2), drop));
    const wchar_t* effects[] = {EditTest::videoInputName, EditTest::audioInputName, EditTest::movieInputName};
    for (int layer = 2; layer <= 4; ++layer) {
        const auto object = timeline().scene().getLayer(layer).getObject(200);
        ASSERT_TRUE(object) << layer;
        EXPECT_EQ(object->start, 200);
        EXPECT_STREQ(object->effects.front()->name, effects[layer - 2]);
    }
    Window::DropInfo refused;
    refused.files = {LR"(C:\media\notes.xyz)", LR"(C:\media\a.png)"};
    EXPECT_FALSE(area().procDragOver(x, rowY(6), refused));
}

} // namespace
} // namespace ComponentTest
