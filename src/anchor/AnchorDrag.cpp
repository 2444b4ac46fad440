/*
 * Turns presses on the preview into anchor events and runs drags. pressLeft and pressRight choose
 * the anchor and call beginDrag, which sends a press event, focuses or selects the object,
 * captures the pointer and fills records_ with one drag event per dragged anchor. startDrag then
 * opens the document's undo group and pushes each record's undo state. dragAnchors sends every
 * record its offset inside one runAnchorStep, dragByKey nudges that offset by a pixel, and endDrag
 * clears the records and closes the group.
 */
#include "anchor/AnchorControl.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "system/Log.h"

#include <windows.h>

#include <cstdlib>

namespace Anchor {

bool AnchorControl::isCtrlDown() const
{
    return host_->isCtrlDown();
}

bool AnchorControl::isSelected(const AnchorItem& item) const
{
    return item.object && item.object->selected;
}

void AnchorControl::pressLeft(int x, int y, bool doubleClick)
{
    AnchorItem* anchor = hovered_;
    if (anchor && isCtrlDown()) {
        if (anchor->id == AnchorItem::allSectionsId) {
            beginDrag(x, y, PressButton::left, anchor, doubleClick);
            return;
        }
        // With Ctrl, a section anchor is swapped for the whole-object anchor of its object and
        // effect. An id past maxSectionId, or no such anchor, leaves nothing to drag.
        if (anchor->id > AnchorItem::maxSectionId) {
            anchor = nullptr;
        } else {
            AnchorItem* whole = nullptr;
            for (AnchorItem* item : hittable) {
                if (item->id == AnchorItem::allSectionsId && item->object == anchor->object &&
                    item->effect == anchor->effect) {
                    whole = item;
                    break;
                }
            }
            anchor = whole;
        }
    }
    if (anchor) {
        beginDrag(x, y, PressButton::left, anchor, doubleClick);
        return;
    }
    if (doubleClick) {
        if (AnchorItem* camera = findCameraAnchor(); camera && camera->object && document_.getAnchorScene()) {
            document_.focusAnchorObject(camera->object);
        }
    }
}

void AnchorControl::pressRight(int x, int y)
{
    // With no camera anchor, beginDrag only captures the pointer.
    beginDrag(x, y, PressButton::right, findCameraAnchor(), false);
}

void AnchorControl::sendEvent(AnchorEvent& event)
{
    // Effect exceptions pass through here; dragAnchors catches them around the whole step.
    if (event.effect) {
        event.effect->anchorEvent(event);
    }
}

bool AnchorControl::sendPress(AnchorEvent& event)
{
    if (!event.effect) {
        return false;
    }
    try {
        return event.effect->anchorEvent(event);
    } catch (const std::exception& e) {
        System::Log::error("Anchor::AnchorControl::beginDrag", "anchor press failed: %s", e.what());
        return false;
    }
}

void AnchorControl::selectAnchorObject(const ObjectPtr& object)
{
    const auto scene = document_.getAnchorScene();
    if (!object || !scene || object->layer < 0) {
        return;
    }
    host_->clickSelectObject(object, document_.getAnchorOptions().clickSelectGroup);
}

void AnchorControl::recordUndo(const AnchorEvent& event)
{
    host_->pushEffectUndo(event.object, event.effect);
    // The size handles change an item of the object's first effect as well.
    if (event.flags.test(AnchorItem::Flag::firstEffectUndo) && event.effect &&
        event.effect->kind == Effect::EffectBase::KindOutput && event.object && !event.object->effects.empty()) {
        host_->pushEffectUndo(event.object, event.object->effects.front());
    }
}

void AnchorControl::startDrag(DragState state)
{
    dragging_ = state;
    // One undo group for the whole drag; the drag steps' own scopes open none.
    document_.beginAnchorDrag();
    // Undo state is pushed after the group opens and before any step runs, so undoing the drag
    // returns to the state at the press.
    for (const DragRecord& record : records_) {
        recordUndo(record.event);
    }
}

void AnchorControl::beginDrag(int x, int y, PressButton button, AnchorItem* anchor, bool doubleClick)
{
    // A press during a running drag is ignored.
    if (dragging_ != DragNone) {
        return;
    }
    offsetX_ = 0;
    offsetY_ = 0;
    // With no anchor, the pointer is captured but no drag starts.
    if (!anchor) {
        host_->beginCapture(x, y, false);
        return;
    }
    // A right press drags the camera anchor alone and sends no press event.
    if (button == PressButton::right) {
        records_ = {{AnchorEvent::fromItem(this, *anchor, AnchorEvent::TypeCameraDrag)}};
        host_->beginCapture(x, y, true);
        startDrag(DragCamera);
        return;
    }
    AnchorEvent press = AnchorEvent::fromItem(this, *anchor, AnchorEvent::TypeActivate);
    // clickOnly anchors get only the activate event, with no capture or drag.
    if (anchor->flags.test(AnchorItem::Flag::clickOnly)) {
        sendPress(press);
        return;
    }
    // The anchor may be replaced by the focus and selection listeners below; keep what we need.
    const AnchorItem pressed = *anchor;
    // Without Ctrl, the object is focused on a single click when singleClickFocus is set, and
    // otherwise on a double click.
    if (!isCtrlDown() && pressed.object && document_.getAnchorScene() &&
        (document_.getAnchorOptions().singleClickFocus ? !doubleClick : doubleClick)) {
        document_.focusAnchorObject(pressed.object);
    }
    // A double click sends a jump event instead of activate; if the effect handles it, no drag
    // starts.
    if (doubleClick) {
        AnchorEvent jump = AnchorEvent::fromItem(this, pressed, AnchorEvent::TypeJump);
        if (sendPress(jump)) {
            return;
        }
    } else {
        if (pressed.flags.test(AnchorItem::Flag::object)) {
            selectAnchorObject(pressed.object);
        }
        sendPress(press);
    }
    host_->beginCapture(x, y, false);
    const auto scene = document_.getAnchorScene();
    const bool anySelected = scene && !scene->editState.selection.objects.empty();
    records_.clear();
    // Pressing an object anchor while anything is selected drags the whole-object anchor of every
    // selected object instead of the pressed one. If none of those is hittable, the pointer stays
    // captured without a drag.
    if (anySelected && pressed.flags.test(AnchorItem::Flag::object)) {
        for (AnchorItem* item : hittable) {
            if (item->id == AnchorItem::allSectionsId && item->flags.test(AnchorItem::Flag::object) &&
                isSelected(*item)) {
                records_.push_back({AnchorEvent::fromItem(this, *item, AnchorEvent::TypeDrag)});
            }
        }
        if (records_.empty()) {
            return;
        }
    } else {
        records_.push_back({AnchorEvent::fromItem(this, pressed, AnchorEvent::TypeDrag)});
    }
    startDrag(DragAnchor);
}

void AnchorControl::dragAnchors(int x, int y)
{
    if (dragging_ == DragNone || records_.empty()) {
        return;
    }
    offsetX_ = x;
    offsetY_ = y;
    int lockedX = x;
    int lockedY = y;
    // Shift keeps only the larger offset: (7, -3) becomes (7, 0), and a tie keeps x.
    if (host_->isShiftDown()) {
        if (std::abs(x) < std::abs(y)) {
            lockedX = 0;
        } else {
            lockedY = 0;
        }
    }
    try {
        document_.runAnchorStep(records_.size() == 1 ? records_.front().event.object : nullptr, [&] {
            for (DragRecord& record : records_) {
                AnchorEvent& event = record.event;
                // Camera-flagged events ignore the Shift lock.
                const bool free = event.flags.test(AnchorItem::Flag::camera);
                const int dx = free ? x : lockedX;
                const int dy = free ? y : lockedY;
                event.delta[0] = dx;
                event.delta[1] = dy;
                // delta is the total offset from the press, and step is the change since this
                // record's last call: moving to 5 then to 8 sends steps of 5 and 3.
                event.step[0] = dx - record.lastX;
                event.step[1] = dy - record.lastY;
                record.lastX = dx;
                record.lastY = dy;
                sendEvent(event);
            }
        });
    } catch (const std::exception& e) {
        // A failing effect (a bad script anchor, say) ends this drag, not the program; what the
        // earlier steps changed stays as one undo step.
        System::Log::error("Anchor::AnchorControl::dragAnchors", "anchor drag failed: %s", e.what());
        endDrag();
        host_->releaseCapture();
    }
}

bool AnchorControl::dragByKey(int virtualKey)
{
    if (dragging_ == DragNone) {
        return false;
    }
    // Keys step from the last offset, whether the pointer or an earlier key set it.
    int x = offsetX_;
    int y = offsetY_;
    switch (virtualKey) {
    case VK_LEFT:
        --x;
        break;
    case VK_UP:
        --y;
        break;
    case VK_RIGHT:
        ++x;
        break;
    case VK_DOWN:
        ++y;
        break;
    default:
        return false;
    }
    dragAnchors(x, y);
    return true;
}

void AnchorControl::endDrag()
{
    // endAnchorDrag runs only when startDrag has opened a group.
    const bool wasDragging = dragging_ != DragNone;
    records_.clear();
    dragging_ = DragNone;
    if (wasDragging) {
        document_.endAnchorDrag();
    }
}

} // namespace Anchor
