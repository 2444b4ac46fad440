#pragma once

#include "control/IconButtonControl.h"

#include <string>

namespace Component {

// A bitmap button that changes a value by dragging: two pixels up raise it by one. The value and
// its clamping belong to the subclass; its text shows beside the button while dragging.
class SliderButtonControl : public Control::BitmapButtonControl {
public:
    using BitmapButtonControl::BitmapButtonControl;

    void procLeftButtonDown(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;

    virtual int getValue() = 0;
    virtual std::wstring getValueText() = 0;
    virtual void addValue(int startValue, int offset) = 0;

    int dragStartValue = 0;
};

} // namespace Component
