#pragma once

#include "anchor/AnchorCanvas.h"
#include "anchor/AnchorDocument.h"
#include "anchor/AnchorEvent.h"
#include "anchor/AnchorHost.h"

#include <memory>
#include <vector>

namespace Anchor {

struct VideoRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// A point other anchors snap to, in normalised coordinates; no object for the video corners.
struct SnapTarget {
    const Edit::Object* object = nullptr;
    float x = 0.0f;
    float y = 0.0f;
};

// The anchor handling of the preview's video surface: lays the frame's anchors out on screen,
// draws them, picks and hovers them and turns presses and drags into anchor events, each drag
// step in one edit scope and each drag one undo group. UI thread only.
class AnchorControl {
public:
    enum DragState : int { DragNone = 0, DragAnchor = 1, DragCamera = 2 };

    struct DragRecord {
        AnchorEvent event;
        int lastX = 0;
        int lastY = 0;
    };

    // The host may not be null.
    AnchorControl(AnchorDocument& document, std::unique_ptr<AnchorHost> host);
    virtual ~AnchorControl() = default;
    AnchorControl(const AnchorControl&) = delete;
    AnchorControl& operator=(const AnchorControl&) = delete;

    // Takes over a frame's anchors and lays them out.
    void setAnchors(AnchorList list);
    // The video area moved or the control resized.
    void setVideoRect(const VideoRect& rect, float controlWidth);
    void updateScreenAnchors();

    static void transformToScreen(AnchorItem& item, float offsetX, float offsetY, float scaleX, float scaleY);
    static void calcShape(AnchorItem& item);
    static bool hitTest(const AnchorItem& item, float x, float y);

    AnchorItem* findAnchorAt(float x, float y) const;
    // The first hittable kind-14 anchor.
    AnchorItem* findCameraAnchor() const;
    // The hittable anchor with the same object, effect, id and flags.
    AnchorItem* findSameAnchor(const AnchorEvent& event) const;
    AnchorItem* getHovered() const { return hovered_; }

    // True when the hovered anchor changed.
    bool updateHover(AnchorItem* anchor);
    void clearHover();

    // A left press on the surface: Ctrl drags the whole object; a double click on no anchor
    // focuses the camera control that publishes the free-view anchor.
    void pressLeft(int x, int y, bool doubleClick);
    void pressRight(int x, int y);
    // A right press drags the camera.
    enum class PressButton { left, right };
    void beginDrag(int x, int y, PressButton button, AnchorItem* anchor, bool doubleClick);
    // The pointer moved by (x, y) pixels from the press point.
    void dragAnchors(int x, int y);
    // Arrow keys move a running drag by one pixel; true when handled.
    bool dragByKey(int virtualKey);
    // The capture ended: the drag's undo group is committed.
    void endDrag();
    AnchorDocument& getDocument() const { return document_; }
    AnchorHost& getHost() const { return *host_; }
    DragState getDragState() const { return dragging_; }
    const std::vector<DragRecord>& getDragRecords() const { return records_; }

    // Paints every anchor; a bad anchor is logged and skipped.
    void drawAnchors(AnchorCanvas& canvas) const;
    AnchorPaint getAnchorBrush(const AnchorItem& item) const;

    VideoRect videoRect;
    float controlWidth = 0.0f;
    AnchorList anchors;
    std::vector<AnchorItem*> hittable;
    std::vector<SnapTarget> snapTargets;

private:
    bool isCtrlDown() const;
    bool isSelected(const AnchorItem& item) const;
    bool isFocus(const Edit::Object* object) const;
    void sendEvent(AnchorEvent& event);
    // A press outside a drag: a failing effect is logged. True when the effect handled it.
    bool sendPress(AnchorEvent& event);
    void selectAnchorObject(const ObjectPtr& object);
    void startDrag(DragState state);
    void recordUndo(const AnchorEvent& event);
    void drawAnchor(AnchorCanvas& canvas, const AnchorItem& item, const AnchorPaint& brush, float width,
                    bool hover) const;

    AnchorDocument& document_;
    std::unique_ptr<AnchorHost> host_;
    AnchorItem* hovered_ = nullptr;
    EffectPtr hoveredEffect_;
    int hoveredId_ = 0;
    AnchorItem::Flags hoveredFlags_;
    DragState dragging_ = DragNone;
    std::vector<DragRecord> records_;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

} // namespace Anchor
