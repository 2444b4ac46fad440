/*
 * Press-and-drag value editing: the press stores the start value, and each drag step sets the
 * value from that start, so offsets never pile up.
 */
#include "component/item/SliderButtonControl.h"

#include "window/WindowMouseService.h"

namespace Component {

void SliderButtonControl::procLeftButtonDown(int x, int y)
{
    if (mouseService->getPress().getCaptured() == this) {
        pressed = true;
        mouseService->getPress().beginDrag(x, y, Window::Cursor::PickColor);
    }
    procPaint();
    showToolTip(getValueText().c_str());
    dragStartValue = getValue();
}

void SliderButtonControl::procMouseDrag(int, int dy)
{
    // Upward motion has negative dy; dy = -5 gives an offset of 2.
    addValue(dragStartValue, -dy / 2);
    showToolTip(getValueText().c_str());
}

} // namespace Component
