#pragma once

#include "control/ScrollBarControl.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Control {

class ListItemControl;

// The mix-in of a list's rows: each row is a control with an index that decides its place, and
// two movable rows can exchange places.
class ListItemBase {
public:
    ListItemBase(ListItemControl& list, Window::WindowControl& control) : list(&list), control(&control) {}
    virtual ~ListItemBase() = default;
    ListItemBase(const ListItemBase&) = delete;
    ListItemBase& operator=(const ListItemBase&) = delete;

    virtual int getIndex() const = 0;
    virtual void setIndex(int index) = 0;
    virtual bool isMovable() const = 0;

    // Exchanges the indices of two movable rows and lays the list out again.
    void swapItem(ListItemBase& other);

    ListItemControl* list;
    Window::WindowControl* control;
};

// A vertical list of rows of differing heights, stacked by index, with a scroll bar shown only
// when the rows do not fit. It scrolls by the wheel, its bar and a right-button drag.
class ListItemControl : public Window::WindowControlRenderTarget {
public:
    // At layout x, y, as wide as the parent and down to its bottom.
    ListItemControl(Window::WindowControlContainer& container, int32_t x, int32_t y);
    ~ListItemControl();

    void procMouseDrag(int dx, int dy) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;
    void procMove() override;

    // By index; rows with equal indices keep their order.
    void sortItems();
    // Stacks the rows by their heights, narrowed by the bar while it shows.
    void updateItemLayout();
    int findItem(const ListItemBase* item) const;
    void clearItems();
    // Clamps the position into the content, shows or hides the bar and scrolls the rows.
    void setScroll(int position);
    bool isScrollBarShown() const { return scrollBarShown_; }

    int contentHeight = 0;
    int dragStart = 0;
    Window::WindowControlContainer barContainer{*this};
    // Rows are built in this container; it is shifted up by the scroll position.
    Window::WindowControlContainer itemContainer{*this};
    std::vector<std::unique_ptr<ListItemBase>> items;
    ScrollBarControl scrollBar{barContainer, -1, -1, -1};

private:
    void placeScrollBar(int32_t x, int32_t y, int32_t width, int32_t height);

    bool scrollBarShown_ = false;
};

} // namespace Control
