/*
 * Publishes the anchors of a moving object and turns drags of those anchors back into position and
 * size values. The anchors are its outline or centre point, axis and corner handles, one anchor
 * per key point, and the movement path. createAnchor builds them from a render context's view;
 * moveAnchor later receives AnchorEvents for them and dispatches by flag to an axis move,
 * sizeDrag, or a plain move that may pass through snap. findSizeItem picks the size item. For an
 * output effect it prefers a fixed size item of the object's input effect. Plain and axis drags
 * add the step between event.currentPoint and the newly computed point, so each branch must update
 * currentPoint.
 */
#include "effect/MoveEffect.h"

#include "anchor/AnchorControl.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ViewControl.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace Effect {

using Anchor::AnchorItem;
using Anchor::Float4;

namespace {

// Snap radius in view pixels: snap scales each normalised distance by half the view rectangle
// before comparing with it.
constexpr float snapDistance = 8.0f;

Float4 positionPoint(const OutputView& view)
{
    // w is 1 so matrix transforms apply translation to the point.
    return {view.x, view.y, view.z, 1.0f};
}

// What the position items' values are added to: the placement before this object's own.
Float4 basePoint(const Render::RenderContext& context)
{
    // Taken from context.view, so it reflects whatever frame moveContext last set.
    return positionPoint(context.view);
}

// The object is seen straight on: no camera, and no group or only flat ones.
bool isFlatPlacement(const OutputView& view)
{
    // A camera always makes the placement non-flat. Without a group control it is flat. With one
    // it is flat only when the group view exists and reports isFlat.
    if (view.cameraControl) {
        return false;
    }
    const ViewControl* group = view.getGroupView();
    return !view.groupControl || (group && group->isFlat());
}

} // namespace

// Resets ofFirstEffect so callers see false when the member is returned. Only an output-kind
// effect whose object's first effect is input-kind searches: the first number item named "サイズ"
// whose movement is named "移動無し" wins. Otherwise it falls back to sizeItem, which may be null.
EffectItemNumber* MoveEffect::findSizeItem(const Edit::Object& object, bool& ofFirstEffect) const
{
    ofFirstEffect = false;
    if (kind == KindOutput && !object.effects.empty() && object.effects.front()->kind == KindInput) {
        for (EffectItem* item : object.effects.front()->items) {
            auto* number = dynamic_cast<EffectItemNumber*>(item);
            if (number && number->name == L"サイズ" && number->movement && number->movement->name == L"移動無し") {
                ofFirstEffect = true;
                return number;
            }
        }
    }
    return sizeItem;
}

// Decides between the outline quad and a point. Never in centre mode, always on the object's first
// and last frame, and in between only when the size item and every position item have movements
// with outlineAtAnyFrame. A missing size item gives false.
bool MoveEffect::outlineCondition(const Render::RenderContext& context, bool centre) const
{
    if (centre) {
        return false;
    }
    const Edit::Object& object = *context.object;
    if (context.frame == object.start || context.frame == object.end) {
        return true;
    }
    // Needed only as the out argument; its value is unused here.
    bool first = false;
    const EffectItemNumber* size = findSizeItem(object, first);
    if (!size || !size->movement->outlineAtAnyFrame) {
        return false;
    }
    for (size_t i = 0; i < positionCount(); ++i) {
        if (!positionItem(i).movement->outlineAtAnyFrame) {
            return false;
        }
    }
    return true;
}

// Adds anchors in a fixed order: the clipping button, then the main position anchor. For a focus
// object only, it adds the centre marks. For the object being set, it adds handles and, if the
// position moves, one anchor per key point and the path.
void MoveEffect::createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float width,
                              float height)
{
    // A local, not a member: render workers must not write into the effect.
    const bool centre = pass.centreAnchors || pass.displayCenterAnchor;
    const OutputView view = getAnchorView(context);
    const Edit::Object& object = *context.object;
    using Flag = AnchorItem::Flag;
    AnchorItem::Flags objectFlags = Flag::object;
    AnchorItem::Flags sectionFlags = Flag::section;
    // Only a flat placement snaps: the object anchor both snaps and serves as a snap target, and
    // section anchors only snap. Under a camera or non-flat group neither has snap flags, so
    // moveAnchor never calls snap for them.
    if (isFlatPlacement(view)) {
        objectFlags = {Flag::object, Flag::snaps, Flag::snapTarget};
        sectionFlags = {Flag::section, Flag::snaps};
    }
    // The last argument is chosen by whether the clipping view is currently shown.
    if (object.clipping && pass.clippingButtons) {
        Anchor::addRect(*pass.list, context.object, entry, AnchorItem::clippingButtonId,
                        pass.clippingViewShown ? 3 : 4);
    }
    const bool focus = isFocus(pass, context);
    const bool moves = positionMoves();
    AnchorItem::Flags flags = objectFlags;
    // Unfocused, or when key points carry their own anchors, the main anchor takes specialDraw,
    // the flag MoveXYAnchorEffect uses when other anchors stand in for the current one.
    if (!focus || moves) {
        flags |= AnchorItem::Flag::specialDraw;
    }
    const Anchor::Matrix4 clip = view.getClipMatrix();
    const Float4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    // Centre mode gives a single projected origin point; otherwise a width × height quad. Both use
    // the clip matrix and allSectionsId.
    AnchorItem* position =
        pass.centreAnchors
            ? Anchor::addObjectPoint(*pass.list, context.object, entry, AnchorItem::allSectionsId, origin, clip, flags)
            : Anchor::addQuad(*pass.list, context.object, entry, AnchorItem::allSectionsId, width, height, clip, flags);
    if (position) {
        position->dragMatrix = view.getGroupViewMatrix();
        // Both drag points start at the untransformed view position, and moveAnchor passes
        // dragMatrix to getObjectDelta with them.
        position->dragPoint = {positionPoint(view), positionPoint(view)};
    }
    if (!focus) {
        return;
    }
    createCenterAnchor(pass, origin, clip);
    if (view.groupControl) {
        // The group's own origin, mapped through the group view matrix, gets a second centre mark
        // in the group colour.
        const Float4 groupCentre = view.getGroupViewMatrix().transform(origin);
        Anchor::addCenterMark(*pass.list, this, groupCentre, pass.centerGroupColor);
    }
    // Handles and per-key anchors are only added when this context's object is pass.settingObject.
    if (pass.settingObject != context.object.get()) {
        return;
    }
    addHandles(context, pass, entry, view, width, height, centre);
    if (!moves) {
        return;
    }
    // Inclusive bound: n sections give n + 1 key points, 0 to n. Each call moves the context, so
    // addMovementPath sees the last point's frame.
    for (int i = 0; i <= object.getSectionCount(); ++i) {
        addSectionAnchor(context, pass, entry, i, sectionFlags, width, height, centre);
    }
    addMovementPath(context, pass);
}

void MoveEffect::addHandles(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry,
                            const OutputView& view, float width, float height, bool centre)
{
    const Edit::Object& object = *context.object;
    // The id picks which key a handle edits. On the end frame it is the last key index. On a frame
    // exactly at a section start (offset 0) it is that section's index. Otherwise it is
    // allSectionsId. E.g. with 2 sections, the end frame gives id 2.
    int id = AnchorItem::allSectionsId;
    if (context.frame == object.end) {
        id = object.getSectionCount();
    } else if (context.section.offset == 0.0) {
        id = context.section.index;
    }
    const Float4 p = positionPoint(view);
    const Anchor::Matrix4 groupView = view.getGroupViewMatrix();
    if (view.cameraControl) {
        // Under a camera, three axis handles run 40 units along negative X, Y and Z. Their ends
        // are drawn through the group view, while p stays the untransformed drag origin.
        const Float4 ends[3] = {
            {p.x - 40.0f, p.y, p.z, 1.0f}, {p.x, p.y - 40.0f, p.z, 1.0f}, {p.x, p.y, p.z - 40.0f, 1.0f}};
        using Flag = AnchorItem::Flag;
        const AnchorItem::Flags axisFlags[3] = {
            {Flag::objectAxis, Flag::axisX}, {Flag::objectAxis, Flag::axisY}, {Flag::objectAxis, Flag::axisZ}};
        for (int axis = 0; axis < 3; ++axis) {
            Anchor::addAxisHandle(*pass.list, context.object, entry, id, axisFlags[axis], groupView.transform(p),
                                  groupView.transform(ends[axis]), groupView, p);
        }
    }
    bool firstEffect = false;
    const EffectItemNumber* size = findSizeItem(object, firstEffect);
    // Corner handles need both a size item and the outline condition. The size is passed as a
    // fraction, e.g. a value of 150 becomes 1.5.
    if (!size || !outlineCondition(context, centre)) {
        return;
    }
    // Maps the image into the space the position is measured in.
    const Anchor::Matrix4 placement = view.getClipMatrix() * groupView.inverse();
    // Set exactly when the size item belongs to the input effect that findSizeItem found.
    const AnchorItem::Flags flags = firstEffect ? AnchorItem::Flag::firstEffectUndo : AnchorItem::Flags();
    Anchor::addCornerHandles(*pass.list, context.object, entry, id, width, height, placement, groupView, p,
                             static_cast<float>(size->getValue(context) / 100.0), basePoint(context), flags);
}

void MoveEffect::addSectionAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, int index,
                                  Anchor::AnchorItem::Flags flags, float width, float height, bool centre)
{
    // Evaluated before moveContext, so it reflects the caller's frame, not the key point's.
    const bool outline = outlineCondition(context, centre);
    // Rewrites the context to the key point's frame; the context stays there after return.
    moveContext(context, getSectionPointFrame(*context.object, index));
    const OutputView view = getAnchorView(context);
    Float4 point = basePoint(context);
    float* axes[3] = {&point.x, &point.y, &point.z};
    // Adds key values, not current values, of up to three position items to the base point;
    // further items are ignored.
    for (size_t axis = 0; axis < std::min<size_t>(positionCount(), 3); ++axis) {
        *axes[axis] += static_cast<float>(positionItem(axis).getKeyValue(index));
    }
    const Anchor::Matrix4 clip = view.getClipMatrix();
    // The same outline-or-point choice as the main anchor, keyed by the key index.
    AnchorItem* item = outline ? Anchor::addQuad(*pass.list, context.object, entry, index, width, height, clip, flags)
                               : Anchor::addObjectPoint(*pass.list, context.object, entry, index,
                                                        {0.0f, 0.0f, 0.0f, 1.0f}, clip, flags);
    if (item) {
        item->dragMatrix = view.getGroupViewMatrix();
        item->dragPoint = {point, point};
    }
}

Float4 MoveEffect::getObjectPosition(Render::RenderContext& context, AnchorPass& pass, double time)
{
    // The context stays moved to time; the result is the object's origin in clip space.
    moveContext(context, time);
    return getAnchorView(context).getClipMatrix().transform({0.0f, 0.0f, 0.0f, 1.0f});
}

void MoveEffect::moveAnchor(Anchor::AnchorEvent& event)
{
    // moved is the drag position computed from the start point and the accumulated delta. Branches
    // below turn its difference from currentPoint into a step, so repeated events do not count
    // twice.
    Float4 moved = event.getObjectDelta(event.startPoint, event.dragMatrix, event.delta[0], event.delta[1]);
    // Size handles store the absolute point, and sizeDrag sets absolute values instead of adding
    // steps.
    if (event.flags.test(AnchorItem::Flag::sizeHandle)) {
        event.currentPoint = moved;
        sizeDrag(event);
        return;
    }
    const size_t axes = std::min<size_t>(positionCount(), 3);
    if (event.flags.test(AnchorItem::Flag::objectAxis)) {
        const float steps[3] = {moved.x - event.currentPoint.x, moved.y - event.currentPoint.y,
                                moved.z - event.currentPoint.z};
        event.currentPoint = moved;
        const AnchorItem::Flag axisBits[3] = {AnchorItem::Flag::axisX, AnchorItem::Flag::axisY,
                                              AnchorItem::Flag::axisZ};
        for (size_t axis = 0; axis < axes; ++axis) {
            if (event.flags.test(axisBits[axis])) {
                // Only the axes flagged on the handle change, each step scaled by extra[0].x.
                positionItem(axis).addAnchorValue(event, steps[axis] * event.extra[0].x);
            }
        }
        return;
    }
    // Snaps only for snap-flagged anchors, with a control to query and the event's snap setting
    // on.
    if (event.flags.test(AnchorItem::Flag::snaps) && event.control && event.snap) {
        moved = snap(event, moved);
    }
    const float steps[3] = {moved.x - event.currentPoint.x, moved.y - event.currentPoint.y,
                            moved.z - event.currentPoint.z};
    event.currentPoint = moved;
    for (size_t axis = 0; axis < axes; ++axis) {
        positionItem(axis).addAnchorValue(event, steps[axis]);
    }
}

void MoveEffect::sizeDrag(Anchor::AnchorEvent& event)
{
    // a is the fixed corner and startPoint the grabbed one. ratio is the current distance from a
    // over the start distance, each floored at 16. E.g. start 100 away and current 150 in the same
    // direction give 1.5. A non-positive dot product means the drag crossed the fixed corner and
    // pins the numerator at 16.
    const Float4& a = event.extra[0];
    const Float4& v = event.extra[1];
    const Float4& o = event.origin;
    const float bx = event.startPoint.x - a.x;
    const float by = event.startPoint.y - a.y;
    const float cx = event.currentPoint.x - a.x;
    const float cy = event.currentPoint.y - a.y;
    const float lengthB = std::hypot(bx, by);
    const float lengthC = std::hypot(cx, cy);
    // Dragged back over the fixed corner, the size stays at its floor instead of turning over.
    const float ratio = (cx * bx + cy * by > 0.0f && lengthC > 16.0f ? lengthC : 16.0f) / std::max(lengthB, 16.0f);
    bool firstEffect = false;
    // With an object on the event, the same lookup as anchor creation picks the item; otherwise
    // sizeItem, and nothing is set if that is null.
    if (EffectItemNumber* size = event.object ? findSizeItem(*event.object, firstEffect) : sizeItem) {
        // Absolute value: ratio × v.w × 100, e.g. v.w 1 and ratio 1.5 give 150.
        size->setAnchorValue(event, ratio * v.w * 100.0f);
    }
    const float bz = event.startPoint.z - a.z;
    // The fixed corner plus v and half the start-to-fixed vector, both scaled by ratio. Below,
    // each coordinate is made relative to event.origin for up to three position items.
    const float p[3] = {a.x + ratio * v.x + ratio / 2.0f * bx, a.y + ratio * v.y + ratio / 2.0f * by,
                        a.z + ratio * v.z + ratio / 2.0f * bz};
    const float base[3] = {o.x, o.y, o.z};
    for (size_t axis = 0; axis < std::min<size_t>(positionCount(), 3); ++axis) {
        positionItem(axis).setAnchorValue(event, p[axis] - base[axis]);
    }
}

// Works in normalised scene units. A snapTarget anchor's sources are every selected object's
// targets; otherwise the anchor's own snap points are used. Each source, shifted by the drag, is
// compared with other objects' targets. X and Y snap independently, and the last target within
// range wins.
Float4 MoveEffect::snap(const Anchor::AnchorEvent& event, const Float4& moved) const
{
    const Anchor::AnchorControl& control = *event.control;
    const AnchorItem* anchor = control.findSameAnchor(event);
    const auto& scene = event.scene;
    // Without a matching anchor or a scene the point is returned unchanged.
    if (!anchor || !scene) {
        return moved;
    }
    std::vector<Anchor::Float2> sources;
    if (anchor->flags.test(AnchorItem::Flag::snapTarget)) {
        for (const Anchor::SnapTarget& target : control.snapTargets) {
            if (target.object && target.object->selected) {
                sources.push_back({target.x, target.y});
            }
        }
    } else {
        sources = anchor->snapPoints;
    }
    // Sizes are floored at 1 so a zero scene or view size never divides by zero.
    const float halfSceneWidth = std::max(scene->videoWidth, 1) / 2.0f;
    const float halfSceneHeight = std::max(scene->videoHeight, 1) / 2.0f;
    const Anchor::VideoRect& rect = control.videoRect;
    const float halfViewWidth = std::max(rect.right - rect.left, 1.0f) / 2.0f;
    const float halfViewHeight = std::max(rect.bottom - rect.top, 1.0f) / 2.0f;
    const float shiftX = (moved.x - event.startPoint.x) / halfSceneWidth;
    // Negated because normalised y runs opposite to the drag point's y; the correction below flips
    // it back.
    const float shiftY = -(moved.y - event.startPoint.y) / halfSceneHeight;
    bool snappedX = false;
    bool snappedY = false;
    float correctionX = 0.0f;
    float correctionY = 0.0f;
    for (const Anchor::Float2& source : sources) {
        const float sx = source.x + shiftX;
        const float sy = source.y + shiftY;
        for (const Anchor::SnapTarget& target : control.snapTargets) {
            // Targets of the dragged object itself and of any selected object are skipped.
            if (target.object && (target.object == event.object.get() || target.object->selected)) {
                continue;
            }
            const float dx = target.x - sx;
            const float dy = target.y - sy;
            // Multiplying by half the view size gives view pixels, e.g. dx 0.01 on a 1280-wide
            // view is 6.4, inside the 8-pixel radius.
            if (std::fabs(dx * halfViewWidth) < snapDistance) {
                correctionX = dx;
                snappedX = true;
            }
            if (std::fabs(dy * halfViewHeight) < snapDistance) {
                correctionY = dy;
                snappedY = true;
            }
        }
    }
    Float4 result = moved;
    if (snappedX) {
        // Corrections return from normalised to scene units, y with its sign flipped again.
        result.x += correctionX * halfSceneWidth;
    }
    if (snappedY) {
        result.y -= correctionY * halfSceneHeight;
    }
    return result;
}

} // namespace Effect
