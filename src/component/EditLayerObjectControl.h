#pragma once

#include "component/TimelineGeometry.h"
#include "edit/ObjectList.h"
#include "event/EventInstance.h"
#include "media/WindowTemporaryImage.h"
#include "resource/StrokeStyleList.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The timeline's object area: one row per layer with the scene's objects as bars. It finds what
// lies under the pointer, focuses and selects, and runs the gestures (move, trim either end,
// move a middle point, move the cursor, band selection, pan). A gesture that changes objects
// holds one undo group from the press to its end, so it is one undo step. UI thread only.
class EditLayerObjectControl : public Event::EventInstance, public Window::WindowControlRenderTarget {
public:
    enum class Mode { None = 0, Move = 1, Start = 2, End = 3, Point = 4, Cursor = 5, Band = 6, Pan = 7 };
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

    // Gesture state.
    Mode mode = Mode::None;
    int subMode = 0;
    std::shared_ptr<Edit::Object> hovered;
    Part hoveredPart = Part::Body;
    int hoveredIndex = -1;
    std::shared_ptr<Edit::Object> trackedFocus;

private:
    // Gestures (EditLayerObjectControl.cpp).
    void clearHover();
    void trackFocusObject(const std::shared_ptr<Edit::Object>& focus, bool repaint);
    void pressObject(int x, int y);
    void prepareEdgeDrag();
    void beginDrag(Mode newMode, int x, int y);
    void beginObjectDrag(Mode newMode, int x, int y);
    void endGesture(bool releaseSelection);
    void finishDrag();
    void notifyEdgeChange();
    void selectInBand();
    void pan(int dx, int dy);

    // Drag steps (EditLayerObjectDrag.cpp).
    void applySnap(int64_t& delta);
    void dragMove(int x, int y);
    void moveSelection(int64_t& layerDelta, int64_t& frameDelta);
    void dragStart(int64_t& delta);
    void dragEnd(int64_t& delta);
    void dragMiddlePoint(int64_t& delta);
    void showMoveTime();
    // One frame step of the current mode (a drag step after snapping, or an arrow key).
    void applyFrameStep(int64_t delta);
    void dragEdge(int64_t& delta, bool start);

    // The two context menus: without a selection (A) and for the selection (B).
    void buildObjectlessMenu(Window::BaseMenu& menu, int layer, int frame, bool ctrl);
    void buildObjectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& clicked, int point, int layer,
                         int frame, int sectionFrame);
    void selectObjectsWhere(const std::function<bool(const Edit::Object&)>& take);

    // Painting helpers.
    void drawObjects(int layer, int64_t f0, int64_t f1, int height);
    void drawMiddlePointMark(int64_t x, int64_t left, int64_t right, Brush brush);
    // True when the waveform hides the name.
    bool drawWaveform(const std::shared_ptr<Edit::Object>& shown, int64_t f0, int64_t left, int64_t right, int height);
    void drawRowCursor(int64_t f0, int64_t f1, int height);
    // The rows again under a strip of window pixels.
    void repaintStrip(int32_t x, int32_t y, int32_t width, int32_t height);

    EditComponent& owner_;
    Edit::EditService& edit_;
    Resource::StrokeStyleList strokeStyles_;
    int pressLayer_ = 0;
    int64_t pressFrame_ = 0;
    int currentLayer_ = 0;
    int64_t currentFrame_ = 0;
    int pressFirstLayer_ = 0;
    int64_t pressFirstFrame_ = 0;
    std::vector<int64_t> recordedEdges_;
    Edit::ObjectListRange footprint_;
    bool moved_ = false;
    bool undoOpen_ = false;
    // Band selection: the press point and the normalised rectangle.
    int bandX_ = 0;
    int bandY_ = 0;
    Window::Rect band_{};
    // What the player cursor covers while it is drawn.
    Media::WindowTemporaryImage savedPixels_{
        [this](int32_t x, int32_t y, int32_t width, int32_t height) { repaintStrip(x, y, width, height); }};
};

} // namespace Component
