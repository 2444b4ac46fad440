#pragma once

#include "control/ScrollBarControl.h"

#include <cstdint>

namespace Control {

class EditControl;

// A vertical scroll bar bound to an editor: it follows the editor's vertical scrolling, and
// scrolling the bar scrolls the editor. The editor forwards its wheel to it while focused.
class EditScrollBarControl : public ScrollBarControl {
public:
    // At layout x with the width and the parent's full height.
    EditScrollBarControl(Window::WindowControl& parent, EditControl& editor, int32_t x, int32_t width);
    ~EditScrollBarControl();

    // Takes the range from the editor's text height and the window from its scroll offset.
    void update();

    EditControl& editor;
};

} // namespace Control
