/*
 * Holds list rows as owned ListItemBase objects, ordered by their index and stacked top to bottom
 * in itemContainer. setScroll is the central step. It clamps the position, gives the scroll bar
 * the range 0..contentHeight and the visible window, and shifts itemContainer by offsetY. When the
 * content starts or stops fitting it shows or hides the bar and lays the rows out again at the new
 * width. The bar's callback, the wheel (forwarded to the bar) and a right-button drag all end in
 * setScroll, and procMove re-applies it after a resize.
 */
#include "control/ListItemControl.h"

#include "setting/Metric.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Control {

void ListItemBase::swapItem(ListItemBase& other)
{
    // Nothing changes when either row is fixed.
    if (!isMovable() || !other.isMovable()) {
        return;
    }
    const int mine = getIndex();
    setIndex(other.getIndex());
    other.setIndex(mine);
    // Sorting must come before the layout, which stacks rows in vector order. procMove then
    // re-clamps the scroll for the new layout before the repaint.
    list->sortItems();
    list->updateItemLayout();
    list->procMove();
    list->procPaint();
}

ListItemControl::ListItemControl(Window::WindowControlContainer& container, int32_t x, int32_t y)
    : WindowControlRenderTarget(container, x, y, 0, 0)
{
    acceptsRightButton = true;
    acceptsWheel = true;
    // The bar starts with the all -1 placement that setScroll also uses while the bar is hidden.
    placeScrollBar(-1, -1, -1, -1);
    scrollBar.scrollCallback = [this](ScrollBarControl&, int newStart) {
        setScroll(newStart);
        itemContainer.updateLayout();
        procPaint();
    };
}

ListItemControl::~ListItemControl()
{
    // Rows are controls of this list's container: they go first.
    clearItems();
}

void ListItemControl::placeScrollBar(int32_t x, int32_t y, int32_t width, int32_t height)
{
    scrollBar.layoutX = x;
    scrollBar.layoutY = y;
    scrollBar.layoutWidth = width;
    scrollBar.layoutHeight = height;
    scrollBar.procPlacement();
    scrollBar.procMove();
}

void ListItemControl::sortItems()
{
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->getIndex() < b->getIndex(); });
}

void ListItemControl::updateItemLayout()
{
    contentHeight = 0;
    // Rows take width 0 while the bar is hidden and minus the bar size while it shows, the same
    // amount the bar takes at x.
    const int32_t width = scrollBarShown_ ? -Setting::Metric::ScrollBarSize : 0;
    for (const auto& item : items) {
        Window::WindowControl& row = *item->control;
        // Each row keeps its own height; only its y and width are set here.
        const int32_t height = row.rect.height;
        row.layoutX = 0;
        row.layoutY = contentHeight;
        row.layoutWidth = width;
        row.layoutHeight = height;
        row.procPlacement();
        contentHeight += height;
    }
}

int ListItemControl::findItem(const ListItemBase* item) const
{
    const auto found = std::find_if(items.begin(), items.end(), [item](const auto& own) { return own.get() == item; });
    // Matches by pointer identity and returns -1 when the row is not owned by this list.
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

void ListItemControl::clearItems()
{
    // The unique_ptrs destroy the row objects.
    items.clear();
}

void ListItemControl::setScroll(int position)
{
    const int visibleHeight = clippedRect.height;
    // Content 500 high in a 200-high view clamps to 0..300. Content that fits always clamps to 0.
    position = std::clamp(position, 0, std::max(contentHeight - visibleHeight, 0));
    scrollBar.minimum = std::min(contentHeight, 0);
    scrollBar.maximum = std::max(contentHeight, 0);
    scrollBar.setPosition(scrollBar.start, scrollBar.end);
    // At position 300 in a 200-high view, the bar's window becomes 300..500.
    scrollBar.setPosition(position, position + visibleHeight);
    itemContainer.offsetY = position;
    if (visibleHeight < contentHeight && !scrollBarShown_) {
        scrollBarShown_ = true;
        const int32_t size = Setting::Metric::ScrollBarSize;
        placeScrollBar(-size, 0, size, 0);
        // One step is twice the average row height: 10 rows totalling 500 give 100.
        scrollBar.step = items.empty() ? 1 : 2 * contentHeight / static_cast<int>(items.size());
        // The rows are laid out again because the bar now takes width from them.
        updateItemLayout();
    } else if (visibleHeight >= contentHeight && scrollBarShown_) {
        scrollBarShown_ = false;
        placeScrollBar(-1, -1, -1, -1);
        updateItemLayout();
    }
}

void ListItemControl::procMove()
{
    setScroll(scrollBar.start);
    barContainer.updateLayout();
    itemContainer.updateLayout();
}

void ListItemControl::procMouseWheel(int x, int y, int delta)
{
    // The point is shifted into the bar's coordinates, though the bar's wheel handler uses only
    // the delta.
    scrollBar.procMouseWheel(x + rect.x - scrollBar.rect.x, y + rect.y - scrollBar.rect.y, delta);
}

void ListItemControl::procRightButtonDown(int x, int y)
{
    mouseService->getPress().beginDrag(x, y, Window::Cursor::SizeAll);
    // The drag is measured from this start, not from the current position.
    dragStart = scrollBar.start;
}

void ListItemControl::procMouseDrag(int, int dy)
{
    // Dragging down moves the content down: a 30-pixel drag from start 100 scrolls to 70.
    setScroll(dragStart - dy);
    itemContainer.updateLayout();
    procPaint();
}

void ListItemControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    if (contentHeight < clippedRect.height) {
        // Only the area below the last row is filled; the rows paint themselves.
        fillRectangle(0, contentHeight, rect.width, clippedRect.height, solidBrush(Brush::Background));
    }
    scrollBar.procPaint();
    for (const auto& item : items) {
        item->control->procPaint();
    }
}

} // namespace Control
