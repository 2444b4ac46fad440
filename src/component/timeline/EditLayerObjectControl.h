#pragma once

#include "component/timeline/TimelineGeometry.h"
#include "event/EventInstance.h"
#include "media/WindowTemporaryImage.h"
#include "resource/StrokeStyleList.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Edit {
class EditService;
class Object;
} // namespace Edit
namespace Window {
class BaseMenu;
struct DropInfo;
} // namespace Window

namespace Component {

class EditComponent;
class TimelineGesture;
struct TimelineRowModel;

// The timeline's object area: one row per layer with the scene's objects as bars. It finds what
// lies under the pointer, focuses and selects, and hands each press to a gesture made for it
// (TimelineMoveGesture, TimelineTrimGesture, TimelineMiddlePointGesture, TimelineBandGesture,
// TimelineCursorGesture, TimelinePanGesture); a TimelineRowPainter draws the rows from a
// TimelineRowModel. UI thread only.
class EditLayerObjectControl : public Event::EventInstance, public Window::WindowControlRenderTarget {
public:
    using Part = TimelineGeometry::Part;

    EditLayerObjectControl(Window::WindowControl& parent, EditComponent& owner);
    ~EditLayerObjectControl() override;

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procDragCancel() override;
    bool procDragKeyDown(int key) override;
    void procKeyRelease() override;
    void procLeftButtonDown(int x, int y) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procCaptureLost() override;
    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;
    // The context menu, the hover tooltip and file drops (EditLayerObjectMenu.cpp,
    // EditLayerObjectDrop.cpp).
    void procContextMenu(int x, int y) override;
    void procHover() override;
    bool procDragOver(int x, int y, Window::DropInfo& drop) override;
    bool procDrop(int x, int y, Window::DropInfo& drop) override;
    void procDragLeave() override;

    // A press on the time gauge or the layer header, handed over in this area's coordinates.
    void forwardPress(Window::WindowControl& from, int x, int y, bool right);

    TimelineGeometry::Mapping mapping() const;
    std::shared_ptr<Edit::Object> hitTestObject(int x, int y) const;
    // True from a press until its gesture is over.
    bool isGestureRunning() const { return gesture_ != nullptr; }

    // Painting (EditLayerObjectPaint.cpp).
    void drawLayer(int layer);
    void drawPlayerCursor();
    // Puts back what the player cursor covered; false when nothing was covered.
    bool restorePlayerCursor();
    // The guide line at a frame's cell while a menu is open or files are dragged over; it shares
    // the saved pixels with the player cursor.
    void drawInsertMarker(int64_t frame);
    // The frame under x, moved to an object edge, middle point, tempo line or the cursor within
    // 80000 / zoom + 1 frames, whether object snapping is on or not.
    int snappedFrameAt(int x) const;
    // Selects the objects starting at or after the cursor frame, or ending at or before it.
    void selectObjectsFromCursor();
    void selectObjectsToCursor();
    // The layer and frame under the pointer when it lies over the area (paste lands there).
    std::optional<std::pair<int, int>> getPointerPosition() const;

private:
    // Hit-testing and routing (EditLayerObjectControl.cpp).
    void clearHover();
    void trackFocusObject(const std::shared_ptr<Edit::Object>& focus, bool repaint);
    void pressObject(int x, int y);
    void endGesture(bool releaseSelection);
    void finishDrag();

    // The two context menus: without a selection (A) and for the selection (B).
    void buildObjectlessMenu(Window::BaseMenu& menu, int layer, int frame, bool ctrl);
    void buildObjectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& clicked, int point, int layer,
                         int frame, int sectionFrame);
    void selectObjectsWhere(const std::function<bool(const Edit::Object&)>& take);

    // What the rows show now.
    TimelineRowModel rowModel() const;
    // The rows again under a strip of window pixels.
    void repaintStrip(int32_t x, int32_t y, int32_t width, int32_t height);

    EditComponent& owner_;
    Edit::EditService& edit_;
    Resource::StrokeStyleList strokeStyles_;
    std::shared_ptr<Edit::Object> hovered_;
    Part hoveredPart_ = Part::Body;
    int hoveredIndex_ = -1;
    std::shared_ptr<Edit::Object> trackedFocus_;
    std::unique_ptr<TimelineGesture> gesture_;
    // The columns repaintStrip draws again, while it does.
    int64_t stripLeft_ = 0;
    int64_t stripRight_ = 0;
    // What the player cursor covers while it is drawn.
    Media::WindowTemporaryImage savedPixels_{
        [this](int32_t x, int32_t y, int32_t width, int32_t height) { repaintStrip(x, y, width, height); }};
};

} // namespace Component
