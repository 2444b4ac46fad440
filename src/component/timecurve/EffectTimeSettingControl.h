#pragma once

#include "component/timecurve/TimeCurveMath.h"
#include "resource/StrokeStyleList.h"
#include "window/WindowControlRenderTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
} // namespace Effect

namespace Component {

class EffectTimeSettingComponent;

// The number item whose time curve the window edits. The object and effect are held, so a
// deleted object stays valid while bound (its layer is then -1).
struct TimeControlTarget {
    // "effect [item,...]": the input effect's name for an output effect; a linked group lists
    // every member, starting with the item and wrapping around.
    std::wstring getText() const;
    // The curve of the item, or of every member of its linked group.
    void setCurve(const std::vector<double>& values) const;
    bool operator==(const TimeControlTarget&) const = default;

    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemNumber* item = nullptr;
};

// Every time-controlled number item of the object, in chain and item order; a linked group gives
// one entry, its first member.
std::vector<TimeControlTarget> listTimeControlTargets(const std::shared_ptr<Edit::Object>& object);

// The curve editor of the time-curve window: the bound item's time curve as points with
// handles, dragged, added, deleted, copied and pasted with the mouse. Every change is written at
// once inside an edit scope, so the preview follows a drag; a whole drag is one undo step.
// A press on empty space moves the timeline cursor. UI thread only.
class EffectTimeSettingControl : public Window::WindowControlRenderTarget {
public:
    using ControlAnchor = TimeCurve::ControlAnchor;

    EffectTimeSettingControl(Window::WindowControlContainer& container, EffectTimeSettingComponent& owner, int32_t top);

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    // Clears the hover, so that a highlight never outlives the pointer.
    void procMouseLeave() override;
    void procKeyRelease() override;
    void procLeftButtonDown(int x, int y) override;
    void procCaptureLost() override;
    void procContextMenu(int x, int y) override;
    void procPaint() override;
    void procMove() override;

    // False when the target is already bound.
    bool setTarget(const TimeControlTarget& bound);
    // False when nothing was bound.
    bool clearTarget();
    bool isBound() const { return target.item != nullptr; }
    void showCursorFrame(int frame);
    void moveCursorFrame(int x);

    void setControlPoints(const std::vector<double>& values);
    std::vector<double> getControlPoints() const { return TimeCurve::valuesFromAnchors(anchors); }
    // One undo step: the points from the vector, the vector itself into the item.
    void applyControlPoints(const std::vector<double>& values);
    // At a curve position; one undo step each.
    void addControlPoint(double x, double y);
    void deleteControlPoint(int index);
    void copyControlPoints() { copyBuffer = getControlPoints(); }
    void pasteControlPoints() { applyControlPoints(copyBuffer); }

    TimeControlTarget target;
    TimeCurve::AnchorList anchors;
    TimeCurve::Box box;
    TimeCurve::Hit hover;
    TimeCurve::Part dragPart = TimeCurve::Part::None;
    int dragIndex = 0;
    ControlAnchor dragOrigin;
    float cursorRatio = -1.0f;
    std::vector<double> copyBuffer;

private:
    // Where the frame lies along the bound object, 0 to 1; -1 outside it.
    float cursorRatioAt(int frame) const;
    bool hitTest(int x, int y);
    void endDrag();
    void dragTo(double dx, double dy);
    // The points written into the item inside an edit scope; withUndo makes it a step of its own.
    void writeCurve(bool withUndo, const std::vector<double>& values);
    void snap(ControlAnchor& anchor) const;
    // Which of a point's two handles are drawn, named at the call.
    struct AnchorHandles {
        bool outgoing = false;
        bool incoming = false;
    };
    void drawAnchor(const ControlAnchor& anchor, AnchorHandles handles, TimeCurve::Part highlight);

    EffectTimeSettingComponent& owner_;
    // Its own, as the timeline's objects have: the window needs no drawing service of the preview.
    Resource::StrokeStyleList strokeStyles_;
    int pressX_ = 0;
    int pressY_ = 0;
    // The mouse in control coordinates, for the hit test after a drag.
    int lastX_ = 0;
    int lastY_ = 0;
};

} // namespace Component
