/*
 * Places position anchors for filters with an X, Y (or X, Y, Z) point in the object's own space,
 * and writes drags back into those items. createAnchor always adds the current anchor. For a
 * focused object whose position moves, it also adds one anchor per key point that
 * getSectionKeyIndex can map, plus the path. Drags add the step since event.currentPoint to each
 * position item.
 */
#include "effect/MoveXYAnchorEffect.h"

#include "edit/Object.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "render/context/RenderContext.h"

#include <algorithm>

namespace Effect {

using Anchor::AnchorItem;

// A filter-kind effect adds no flag; any other kind marks its anchors as object anchors.
AnchorItem::Flags MoveXYAnchorEffect::objectFlag() const
{
    return kind == KindFilter ? AnchorItem::Flags() : AnchorItem::Flag::object;
}

void MoveXYAnchorEffect::createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float,
                                      float)
{
    setCurrentAnchor(context, pass, entry, AnchorItem::allSectionsId, {});
    if (!isFocus(pass, context) || !positionMoves()) {
        return;
    }
    const int sections = context.object->getSectionCount();
    // Inclusive bound: n sections give n + 1 key points, 0 to n.
    for (int i = 0; i <= sections; ++i) {
        setSectionAnchor(context, pass, entry, i, AnchorItem::Flag::section);
    }
    addMovementPath(context, pass);
}

void MoveXYAnchorEffect::setCurrentAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry,
                                          int id, Anchor::AnchorItem::Flags flags)
{
    // Current values of the first two position items at the context's time; z is 0.
    const Anchor::Float4 point{static_cast<float>(positionItem(0).getValue(context)),
                               static_cast<float>(positionItem(1).getValue(context)), 0.0f, 1.0f};
    const Anchor::Matrix4 matrix = getAnchorView(context).getClipMatrix();
    const bool focus = isFocus(pass, context);
    const bool moves = positionMoves();
    if (!focus || moves) {
        // Picked but not drawn: the section anchors and the centre mark stand for it.
        flags |= AnchorItem::Flag::specialDraw;
    }
    flags |= objectFlag();
    if (AnchorItem* item = createObjectAnchor(pass, context, entry, id, point, matrix, flags)) {
        item->dragMatrix = matrix;
        item->dragPoint = {point, point};
    }
    // The centre mark appears only in the case where the point anchor was given specialDraw
    // because key points stand in for it.
    if (focus && moves) {
        createCenterAnchor(pass, point, matrix);
    }
}

// Point 0, and every point of an item with fewer than two keys, maps to key 0. Interior points map
// to their own index only when the item has one key per point, else -1; the last point maps to the
// last key. E.g. 3 sections and 4 keys: index 2 gives 2. With 2 keys: index 2 gives -1 and index 3
// gives 1.
int MoveXYAnchorEffect::getSectionKeyIndex(const EffectItemNumber& item, int index, int sectionCount) const
{
    const int count = item.getValueCount();
    if (index == 0 || count < 2) {
        return 0;
    }
    if (index < sectionCount) {
        return count == sectionCount + 1 ? index : -1;
    }
    return count - 1;
}

void MoveXYAnchorEffect::setSectionAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry,
                                          int index, Anchor::AnchorItem::Flags flags)
{
    const int sections = context.object->getSectionCount();
    const EffectItemNumber& x = positionItem(0);
    const EffectItemNumber& y = positionItem(1);
    const int xIndex = getSectionKeyIndex(x, index, sections);
    const int yIndex = getSectionKeyIndex(y, index, sections);
    if (xIndex < 0 || yIndex < 0) {
        return;
    }
    const int largest = std::max(x.getValueCount(), y.getValueCount());
    // Interior points are also dropped when the item with more keys lacks one key per point, even
    // if the other item maps them.
    if (index >= 1 && index < sections && largest >= 2 && largest != sections + 1) {
        return;
    }
    // Skipped only when neither item's movement enables its key; one enabled axis is enough.
    if (!x.movement->isPointEnabled(x, xIndex) && !y.movement->isPointEnabled(y, yIndex)) {
        return;
    }
    const Anchor::Float4 point{static_cast<float>(x.getKeyValue(xIndex)), static_cast<float>(y.getKeyValue(yIndex)),
                               0.0f, 1.0f};
    // Moves the context to the point's frame before taking the view, so the matrix is that
    // frame's; the context stays moved.
    moveContext(context, getSectionPointFrame(*context.object, index));
    const Anchor::Matrix4 matrix = getAnchorView(context).getClipMatrix();
    if (AnchorItem* item = createObjectAnchor(pass, context, entry, index, point, matrix, flags | objectFlag())) {
        item->dragMatrix = matrix;
        item->dragPoint = {point, point};
    }
}

Anchor::Float4 MoveXYAnchorEffect::getObjectPosition(Render::RenderContext& context, AnchorPass& pass, double time)
{
    moveContext(context, time);
    const Anchor::Float4 point{static_cast<float>(positionItem(0).getValue(context)),
                               static_cast<float>(positionItem(1).getValue(context)), 0.0f, 1.0f};
    return getAnchorView(context).getClipMatrix().transform(point);
}

void MoveXYAnchorEffect::moveAnchor(Anchor::AnchorEvent& event)
{
    const Anchor::Float4 moved =
        event.getObjectDelta(event.startPoint, event.dragMatrix, event.delta[0], event.delta[1]);
    // Only X and Y change; any Z in the drag is ignored.
    const float stepX = moved.x - event.currentPoint.x;
    const float stepY = moved.y - event.currentPoint.y;
    event.currentPoint = moved;
    positionItem(0).addAnchorValue(event, stepX);
    positionItem(1).addAnchorValue(event, stepY);
}

// Like the XY move, but up to three position items step by the x, y and z differences.
void MoveXYZAnchorEffect::moveAnchor(Anchor::AnchorEvent& event)
{
    const Anchor::Float4 moved =
        event.getObjectDelta(event.startPoint, event.dragMatrix, event.delta[0], event.delta[1]);
    const float steps[3] = {moved.x - event.currentPoint.x, moved.y - event.currentPoint.y,
                            moved.z - event.currentPoint.z};
    event.currentPoint = moved;
    for (size_t axis = 0; axis < std::min<size_t>(positionCount(), 3); ++axis) {
        positionItem(axis).addAnchorValue(event, steps[axis]);
    }
}

} // namespace Effect
