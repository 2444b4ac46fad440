#pragma once

#include "anchor/AnchorControl.h"
#include "resource/ResourceService.h"
#include "undo/UndoInstance.h"
#include "window/WindowControlRenderTarget.h"

namespace Edit {
class EditService;
}

namespace Component {

class PreviewControl;

// The surface inside the preview's picture area: draws the frame and its anchors, shows what an
// anchor is when the mouse rests on it, and turns presses, drags and arrow keys into anchor edits
// (each drag one undo step). UI thread only.
class PreviewVideoControl : public Anchor::AnchorControl,
                            public Window::WindowControlRenderTarget,
                            public Undo::UndoInstance,
                            public Resource::StrokeStyleResource {
public:
    PreviewVideoControl(PreviewControl& picture, Window::WindowControl& parent, Edit::EditService& edit, int32_t x,
                        int32_t y, int32_t width, int32_t height);

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procDragCancel() override;
    bool procDragKeyDown(int key) override;
    void procKeyRelease() override;
    void procLeftButtonDown(int x, int y) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procCaptureLost() override;
    void procHover() override;
    void procPaint() override;

    // The hovered anchor's tooltip text, empty when it has none.
    std::wstring hoverText() const;

private:
    // The anchors' keys, capture, undo, selection and setting window, from this control.
    class Host;

    // A click selection lives while Ctrl is held; a lost capture or the key's release ends it.
    void clearClickSelection();
    void drawImage(ID2D1Bitmap* bitmap, const D2D1_RECT_F& at, bool smooth);

    PreviewControl& picture_;
    Edit::EditService& edit_;
    bool keyStep_ = false;
};

} // namespace Component
