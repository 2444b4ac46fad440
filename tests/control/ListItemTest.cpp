/*
 * Checks how ListItemControl lays out, scrolls and orders rows, using a 30-pixel test row. Rows
 * are pushed straight into list.items; relayout then sorts them, recomputes their layout and moves
 * them, in that order, before contentHeight, scroll-bar visibility, widths and positions are
 * checked. The fixture makes the list 200 high, so six rows (180) fit and a seventh (210) brings
 * the bar. Other tests cover the stable sort, swapItem between movable and fixed rows, a picture,
 * and right-drag and wheel scrolling with the real pointer.
 */
#include "ControlFixture.h"

#include "control/ListItemControl.h"
#include "setting/Metric.h"

#include <memory>
#include <string>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// A row 30 pixels high, filled with the body colour and framed.
class Row : public Window::WindowControlRenderTarget, public Control::ListItemBase {
public:
    // The render target is created in the list's itemContainer with zero width and 30 height; its
    // width comes from the list's layout, as the width checks show.
    Row(Control::ListItemControl& list, int index, bool movable = true)
        : WindowControlRenderTarget(list.itemContainer, 0, 0, 0, 30), ListItemBase(list, *this), index(index),
          movable(movable)
    {
    }

    int getIndex() const override { return index; }
    void setIndex(int newIndex) override { index = newIndex; }
    bool isMovable() const override { return movable; }
    // Fills first and frames after, so a point inside the border samples as the body colour.
    void procPaint() override
    {
        if (!canPaint()) {
            return;
        }
        const PaintScope scope(*this);
        fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::ButtonBody));
        drawRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Border), 1, nullptr);
    }

    int index;
    bool movable;
};

// A list 200 pixels high below a 40-pixel header.
class ListItemTest : public ControlFixture {
protected:
    // layoutHeight is set before placement and move, so clippedRect is 200 high when each test
    // starts.
    ListItemTest()
    {
        list.layoutHeight = 200;
        list.procPlacement();
        list.procMove();
    }

    // Adding does not lay the row out; callers must relayout before checking positions.
    Row& add(int index, bool movable = true)
    {
        list.items.push_back(std::make_unique<Row>(list, index, movable));
        return static_cast<Row&>(*list.items.back());
    }
    // Sorting comes before updateItemLayout so positions follow the new order; procMove then
    // applies them.
    void relayout()
    {
        list.sortItems();
        list.updateItemLayout();
        list.procMove();
    }
    std::vector<int> order() const
    {
        std::vector<int> result;
        for (const auto& item : list.items) {
            result.push_back(static_cast<Row&>(*item).index);
        }
        return result;
    }

    Control::ListItemControl list{container(), 0, 40};
};

TEST_F(ListItemTest, TheBarShowsOnlyWhileTheRowsDoNotFitAndNarrowsThem)
{
    ASSERT_EQ(list.clippedRect.height, 200);
    relayout();
    EXPECT_EQ(list.contentHeight, 0);
    EXPECT_FALSE(list.isScrollBarShown());

    for (int i = 0; i < 6; ++i) {
        add(i);
    }
    relayout();
    EXPECT_EQ(list.contentHeight, 180);
    EXPECT_FALSE(list.isScrollBarShown());
    EXPECT_EQ(list.items[0]->control->rect.width, list.rect.width);

    add(6);
    relayout();
    // 7 x 30 = 210 exceeds the 200 visible, so the bar appears and every row narrows by
    // ScrollBarSize.
    EXPECT_EQ(list.contentHeight, 210);
    EXPECT_TRUE(list.isScrollBarShown());
    EXPECT_EQ(list.scrollBar.rect.width, Setting::Metric::ScrollBarSize);
    EXPECT_EQ(list.scrollBar.rect.x, list.rect.x + list.rect.width - Setting::Metric::ScrollBarSize);
    for (const auto& item : list.items) {
        EXPECT_EQ(item->control->rect.width, list.rect.width - Setting::Metric::ScrollBarSize);
    }
    // The step is twice the content height divided by the row count: 2 x 210 / 7 = 60, two rows.
    EXPECT_EQ(list.scrollBar.step, 2 * 210 / 7);
    // The seventh row starts 6 x 30 = 180 below the list's top.
    EXPECT_EQ(list.items[6]->control->rect.y, list.rect.y + 180);

    // Past the end: clamped to content minus the visible height.
    list.setScroll(1000);
    // Lays the rows out again so their positions reflect the new scroll. 1000 clamps to 210 - 200
    // = 10.
    list.itemContainer.updateLayout();
    EXPECT_EQ(list.scrollBar.start, 10);
    EXPECT_EQ(list.items[0]->control->rect.y, list.rect.y - 10);
    list.setScroll(-50);
    EXPECT_EQ(list.scrollBar.start, 0);

    // Back to six rows (180), so the bar hides and rows regain the full width; findItem gives -1
    // for a null row.
    list.items.pop_back();
    relayout();
    EXPECT_FALSE(list.isScrollBarShown());
    EXPECT_EQ(list.items[0]->control->rect.width, list.rect.width);
    EXPECT_EQ(list.findItem(list.items[2].get()), 2);
    EXPECT_EQ(list.findItem(nullptr), -1);
}

TEST_F(ListItemTest, SortingKeepsEqualIndicesInTheirOrderAndOnlyMovableRowsSwap)
{
    Row& first = add(0);
    Row& second = add(0);
    Row& third = add(0);
    // The three rows tied at 0 keep their insertion order; the one raised to 5 sorts last.
    first.index = 5;
    relayout();
    EXPECT_EQ(list.items[0].get(), &second);
    EXPECT_EQ(list.items[1].get(), &third);
    EXPECT_EQ(list.items[2].get(), &first);

    second.index = 1;
    third.index = 2;
    Row& fixed = add(3, false);
    relayout();
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 5}));
    // swapItem exchanges both the slots and the index values, so order() stays sorted while the
    // rows change places. first moves to the top at once, without a relayout.
    second.swapItem(first);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(list.items[0].get(), &first);
    EXPECT_EQ(list.items[3].get(), &second);
    EXPECT_EQ(first.rect.y, list.rect.y);
    // The fixed row is not movable, so the swap leaves both indices as they were.
    second.swapItem(fixed);
    EXPECT_EQ(second.index, 5);
    EXPECT_EQ(fixed.index, 3);

    list.clearItems();
    relayout();
    EXPECT_EQ(list.contentHeight, 0);
}

TEST_F(ListItemTest, APictureShowsTheRowsTheBarAndTheEmptyBackground)
{
    for (int i = 0; i < 10; ++i) {
        add(i);
    }
    relayout();
    // A second list at y 300 holding one 30-pixel row; its area below that row must show the
    // background.
    Control::ListItemControl shortList(container(), 0, 300);
    shortList.items.push_back(std::make_unique<Row>(shortList, 0));
    shortList.updateItemLayout();
    shortList.procMove();
    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-list.png");
    // 15 pixels down is inside the first row's frame.
    EXPECT_EQ(shot.at(list.rect.x + 10, list.rect.y + 15), styleColor("ButtonBody"));
    // The bar's track at the right edge, below the first rows' thumb.
    const int barX = list.scrollBar.rect.x + 2;
    EXPECT_EQ(shot.at(barX, list.rect.y + 150), styleColor("Background"));
    EXPECT_EQ(shot.at(shortList.rect.x + 10, shortList.rect.y + 50), styleColor("Background"));
}

// They move the real pointer: the suite runs alone.
class RealInputListItemTest : public ListItemTest {
protected:
    // Brings the window to the front so the injected pointer input reaches it.
    RealInputListItemTest() { RealInput::bringToFront(mainWindow()); }
};

TEST_F(RealInputListItemTest, ARightDragScrollsWithThePointerAndTheWheelStepsTheBar)
{
    // 20 rows make 600 of content, so the step is 2 x 600 / 20 = 60.
    for (int i = 0; i < 20; ++i) {
        add(i);
    }
    relayout();
    ASSERT_TRUE(list.isScrollBarShown());
    const int x = list.rect.x + 50;
    const int y = list.rect.y + 150;
    RealInput::moveTo(screenPoint(x, y));
    RealInput::button(MOUSEEVENTF_RIGHTDOWN);
    // The pointer moves up 70 pixels in two moves while held, and the rows follow it, scrolling
    // the start down by 70.
    RealInput::moveTo(screenPoint(x, y - 40));
    RealInput::moveTo(screenPoint(x, y - 70));
    RealInput::button(MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(list.scrollBar.start, 70);
    EXPECT_EQ(list.items[0]->control->rect.y, list.rect.y - 70);

    const int step = list.scrollBar.step;
    EXPECT_EQ(step, 2 * 600 / 20);
    // One wheel notch down advances the start by one step.
    RealInput::wheelAfterPause(-120);
    EXPECT_EQ(list.scrollBar.start, 70 + step);
    // The bar's arrow scrolls the rows too.
    const int before = list.scrollBar.start;
    // Five pixels into the bar's top: its first arrow, which scrolls back one step.
    RealInput::clickAt(screenPoint(list.scrollBar.rect.x + 10, list.scrollBar.rect.y + 5));
    EXPECT_EQ(list.scrollBar.start, before - step);
}

} // namespace
} // namespace ControlTest
