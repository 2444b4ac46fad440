#pragma once

#include "window/WindowControlRenderTarget.h"

namespace Component {

class EditComponent;

// The column of layer names left of the timeline's rows: one row per layer with its name, the
// hidden and locked look, the hover highlight shared with the object row, and the wheel that
// always scrolls by one layer. UI thread only.
class EditLayerHeaderControl : public Window::WindowControlRenderTarget {
public:
    EditLayerHeaderControl(Window::WindowControl& parent, EditComponent& owner);

    void procMouseMove(int x, int y) override;
    void procMouseLeave() override;
    void procRightButtonDown(int x, int y) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;

    void drawRow(int layer);

    // The layer under the pointer, -1 for none.
    int hoveredLayer = -1;

private:
    void setHover(int layer);

    EditComponent& owner_;
};

} // namespace Component
