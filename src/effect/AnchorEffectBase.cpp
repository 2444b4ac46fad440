/*
 * Shared anchor handling for effects with a position. procAnchor skips locked effects, locked
 * layers, objects that do not carry this effect and, for filters, unfocused objects. Otherwise it
 * hands this effect's chain entry to the subclass's createAnchor while a guard holds the context's
 * frame, time and section, so moveContext calls made during the build do not leak back to the
 * renderer. anchorEvent sends drags to moveAnchor and presses to the anchor host or a frame jump,
 * both placed through getSectionPointFrame. addMovementPath samples getObjectPosition across the
 * object's span to draw the position's path.
 */
#include "effect/AnchorEffectBase.h"

#include "anchor/AnchorControl.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// Restores what an anchor builder moves in the render context.
class ContextGuard {
public:
    // Snapshots only these three fields; anything else a builder changes in the context stays
    // changed.
    explicit ContextGuard(Render::RenderContext& context)
        : context_(context), frame_(context.frame), time_(context.time), section_(context.section)
    {
    }
    // Runs on normal return and also when createAnchor throws, so the caller continues at the
    // frame it was rendering.
    ~ContextGuard()
    {
        context_.frame = frame_;
        context_.time = time_;
        context_.section = section_;
    }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

private:
    Render::RenderContext& context_;
    int frame_;
    double time_;
    Render::ObjectSection section_;
};

} // namespace

void AnchorEffectBase::procAnchor(Render::RenderContext& context, float width, float height)
{
    // A render without an anchor pass adds nothing.
    if (context.anchors) {
        procAnchor(context, *context.anchors, width, height);
    }
}

OutputView AnchorEffectBase::getOutputView(const Render::RenderContext& context) const
{
    OutputView view = context.view;
    float* const axes[3] = {&view.x, &view.y, &view.z};
    // Only the first three members count, in X, Y, Z order; e.g. a two-member group with X at 10
    // and Y at -5 moves a view at (0, 0, 0) to (10, -5, 0) and leaves z as it was.
    for (size_t axis = 0; axis < std::min<size_t>(positionCount(), 3); ++axis) {
        *axes[axis] += static_cast<float>(positionItem(axis).getValue(context));
    }
    return view;
}

OutputView AnchorEffectBase::getAnchorView(Render::RenderContext& context)
{
    OutputView view = context.getOutputView();
    view.rx = 0.0f;
    view.ry = 0.0f;
    view.rz = 0.0f;
    return view;
}

void AnchorEffectBase::procAnchor(Render::RenderContext& context, AnchorPass& pass, float width, float height)
{
    if (locked || !pass.list || !context.object) {
        return;
    }
    const Edit::Object& object = *context.object;
    // The layer lock is checked only when the context has a scene and the object sits on layer 0
    // or above.
    if (context.scene && object.layer >= 0 && context.scene->getLayer(object.layer).layer->locked) {
        return;
    }
    const int index = object.findEffectIndex(this);
    // The effect is not in this object's chain, so there is no entry to attach anchors to.
    if (index < 0) {
        return;
    }
    // Filter anchors appear only on the focused object; other kinds get anchors on every rendered
    // object.
    if (kind == KindFilter && !isFocus(pass, context)) {
        return;
    }
    const EffectPtr entry = object.effects[static_cast<size_t>(index)];
    // Built after all the early returns, so only the context moves made inside createAnchor are
    // undone.
    ContextGuard guard(context);
    createAnchor(context, pass, entry, width, height);
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorEvent& event)
{
    switch (event.type) {
    case Anchor::AnchorEvent::TypeDrag:
        moveAnchor(event);
        return true;
    case Anchor::AnchorEvent::TypeActivate:
        if (event.control && event.object) {
            Anchor::AnchorHost& host = event.control->getHost();
            // The clipping button is tested first; any other id up to maxSectionId is a key point
            // index, and the setting window opens at that point's frame.
            if (event.id == Anchor::AnchorItem::clippingButtonId) {
                host.toggleClippingView();
            } else if (event.id <= Anchor::AnchorItem::maxSectionId) {
                host.showSettingSection(event.object, getSectionPointFrame(*event.object, event.id));
            }
        }
        return true;
    case Anchor::AnchorEvent::TypeJump:
        // A jump needs a callback, an object, a scene and a section-flagged anchor; the event
        // still counts as handled when one is missing.
        if (event.jumpToFrame && event.object && event.flags.test(Anchor::AnchorItem::Flag::section) && event.scene) {
            event.jumpToFrame(getSectionPointFrame(*event.object, event.id));
        }
        return true;
    default:
        return false;
    }
}

// Points are offsets from start. Example: start 100, end 200, points {30, 60}: index 0 or below
// gives 100, 1 gives 130, 2 gives 160, and 3 or above gives 200.
int AnchorEffectBase::getSectionPointFrame(const Edit::Object& object, int index)
{
    if (index <= 0) {
        return object.start;
    }
    if (static_cast<size_t>(index - 1) < object.points.size()) {
        return object.start + object.points[static_cast<size_t>(index - 1)];
    }
    return object.end;
}

Anchor::AnchorItem* AnchorEffectBase::createObjectAnchor(AnchorPass& pass, const Render::RenderContext& context,
                                                         const EffectPtr& entry, int id, const Anchor::Float4& point,
                                                         const Anchor::Matrix4& matrix,
                                                         Anchor::AnchorItem::Flags flags) const
{
    if (kind == KindFilter) {
        return Anchor::addFilterPoint(*pass.list, context.object, entry, id, point, matrix, flags);
    }
    return Anchor::addObjectPoint(*pass.list, context.object, entry, id, point, matrix, flags);
}

void AnchorEffectBase::setCurrentAnchor(Render::RenderContext&, AnchorPass&, const EffectPtr&, int,
                                        Anchor::AnchorItem::Flags)
{
    // A subclass that calls this has to override it.
    throw System::Exception::fromMessage("Effect::AnchorEffectBase::setCurrentAnchor", "not implement.");
}

void AnchorEffectBase::setSectionAnchor(Render::RenderContext&, AnchorPass&, const EffectPtr&, int,
                                        Anchor::AnchorItem::Flags)
{
    throw System::Exception::fromMessage("Effect::AnchorEffectBase::setSectionAnchor", "not implement.");
}

void AnchorEffectBase::createCenterAnchor(AnchorPass& pass, const Anchor::Float4& point,
                                          const Anchor::Matrix4& matrix) const
{
    // The point is taken with w = 1 and put through the matrix into clip space.
    const Anchor::Float4 clip = matrix.transform({point.x, point.y, point.z, 1.0f});
    // Filters draw the mark in the pass's anchor colour; other kinds take addCenterMark's default.
    if (kind == KindFilter) {
        Anchor::addCenterMark(*pass.list, this, clip, pass.anchorColor);
    } else {
        Anchor::addCenterMark(*pass.list, this, clip);
    }
}

EffectItemNumber& AnchorEffectBase::positionItem(size_t axis) const
{
    // Requires a non-null positionGroup and axis below positionCount; no range check is made here.
    return *positionGroup->members[axis];
}

size_t AnchorEffectBase::positionCount() const
{
    // Without a group there are no position items, so getOutputView and positionMoves leave
    // everything as it is.
    return positionGroup ? positionGroup->members.size() : 0;
}

bool AnchorEffectBase::positionMoves() const
{
    for (size_t i = 0; i < positionCount(); ++i) {
        if (positionItem(i).getValueCount() >= 2) {
            return true;
        }
    }
    return false;
}

bool AnchorEffectBase::isFocus(const AnchorPass& pass, const Render::RenderContext& context) const
{
    // A null focus never matches, even when the context has no object.
    return pass.focusObject && pass.focusObject == context.object;
}

void AnchorEffectBase::moveContext(Render::RenderContext& context, double time)
{
    context.time = time;
    // The frame is the floor of the time: 12.7 gives frame 12 with time 12.7. The context must
    // have an object, since it is dereferenced for the section.
    context.frame = static_cast<int>(std::floor(time));
    Render::ObjectSection::set(context.section, *context.object, context.frame, time);
}

void AnchorEffectBase::addMovementPath(Render::RenderContext& context, AnchorPass& pass)
{
    if (!positionMoves()) {
        return;
    }
    bool allWhole = true;
    for (size_t i = 0; i < positionCount(); ++i) {
        const EffectItemNumber& item = positionItem(i);
        // One item whose movement has no path cancels the whole path.
        if (!item.movement->hasMovePath()) {
            return;
        }
        allWhole = allWhole && item.flags.test(EffectItemNumber::Flag::twoPoint);
    }
    const Edit::Object& object = *context.object;
    const int sections = object.getSectionCount();
    // 64 samples when every item is two-point, otherwise 32 per section: 3 sections give 96
    // samples, that is 97 times from start to end inclusive.
    const int samples = 32 * (allWhole ? 2 : sections);
    const double span = object.end - object.start;
    std::vector<Anchor::Float4> points;
    size_t boundary = 0;
    for (int j = 0; j <= samples; ++j) {
        const double time = object.start + j * span / samples;
        // Every key point lies on the path, whatever the sampling.
        while (boundary < object.points.size() && time >= object.start + object.points[boundary]) {
            // Sample times only grow, so boundary only moves forward and each key point is pushed
            // once, just before the first sample at or past it.
            points.push_back(getObjectPosition(context, pass, object.start + object.points[boundary]));
            ++boundary;
        }
        const Anchor::Float4 clip = getObjectPosition(context, pass, time);
        points.push_back(clip);
        // A dot marks every fourth sample: 64 samples give 17 dots, counting both ends.
        if (pass.displayMovePoint && j % 4 == 0) {
            Anchor::addPathDot(*pass.list, this, clip);
        }
    }
    // One line through all samples and key points in time order.
    Anchor::addPathLine(*pass.list, this, points);
}

} // namespace Effect
