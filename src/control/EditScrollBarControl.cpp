/*
 * Ties a scroll bar to an editor both ways, registering itself as the editor's bar. When the
 * editor scrolls, the bar recomputes its range and window. When the bar is dragged, it writes the
 * new start into the editor's scrollY and repaints the editor. The destructor unhooks only if the
 * editor still points at this bar.
 */
#include "control/EditScrollBarControl.h"

#include "control/EditControl.h"
#include "resource/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace Control {

EditScrollBarControl::EditScrollBarControl(Window::WindowControl& parent, EditControl& editor, int32_t x, int32_t width)
    : ScrollBarControl(parent, x, 0, width, 0), editor(editor)
{
    editor.scrollBar = this;
    step = 2 * static_cast<int>(std::ceil(editor.textFormat->getHeight()));
    editor.scrollCallback = [this](EditControl&) { update(); };
    scrollCallback = [this](ScrollBarControl&, int newStart) {
        this->editor.scrollY = newStart;
        this->editor.procPaint();
        update();
    };
    update();
}

EditScrollBarControl::~EditScrollBarControl()
{
    if (editor.scrollBar == this) {
        editor.scrollBar = nullptr;
        editor.scrollCallback = nullptr;
    }
}

void EditScrollBarControl::update()
{
    const int h = editor.clippedRect.height;
    const int lh = static_cast<int>(std::ceil(editor.textFormat->getHeight()));
    // Below 9 pixels of height the range collapses to zero; otherwise it gets slack past the text
    // of a quarter view or one line, whichever is smaller. For example, h 400 and line height 16
    // give textHeight + 16, with a window from scrollY to scrollY + 392.
    const int total = h >= 9 ? editor.textHeight + std::min(h / 4, lh) : 0;
    minimum = std::min(total, 0);
    maximum = std::max(total, 0);
    setPosition(start, end);
    setPosition(editor.scrollY, editor.scrollY + (h >= 9 ? h - 8 : 0));
    procPaint();
}

} // namespace Control
