/*
 * Builds the camera's preview anchor and turns drags on it into item changes or free-view moves.
 * createCameraAnchor gives the anchor a payload: the drag matrix, the target offset items, the
 * target actually looked at, and the eye as (pitch, yaw, distance, relative) from orbitOf.
 * dragCamera takes the matrix, points and angles from the event and updates the angles in place
 * through orbit. It then writes either the scene's free camera, or the eye and target offset items
 * once isCameraEditable allows the key point. A drag that may not edit shows the forbidden cursor
 * and changes nothing.
 */
#include "effect/builtin/CameraControl.h"

#include "anchor/AnchorControl.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "render/context/DisplaySettings.h"
#include "render/context/RenderContext.h"
#include "system/Singleton.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

// The preview side of the camera control: its anchor and the drags that move or orbit it.
namespace Effect {

namespace {

// Radians turned per pixel of drag: a 100-pixel drag turns about 0.314 radians.
constexpr float orbitStep = 6.2831855f * 0.0005f;
// Pitch bounds, measured from the +y axis as orbitOf computes it; clamping inside them keeps
// sin(pitch) above zero so the yaw is never lost at a pole.
constexpr float lowestPitch = 0.001f;
constexpr float highestPitch = 3.1405928f;
// keepFreeViewDistance pushes a free-view target out to at least this distance from the eye.
constexpr float nearestFreeView = 256.0f;

// Both key helpers read false when the event has no control.
bool shiftDown(const Anchor::AnchorEvent& event)
{
    return event.control && event.control->getHost().isShiftDown();
}

bool ctrlDown(const Anchor::AnchorEvent& event)
{
    return event.control && event.control->getHost().isCtrlDown();
}

// The callers return right after this without changing any value.
void showForbidden()
{
    ::SetCursor(::LoadCursorW(nullptr, IDC_NO));
}

float lengthOf(const Anchor::Float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The most keyed values any member of the group has, 0 for an empty group; isCameraEditable
// compares it with the number of middle points.
int largestValueCount(const EffectItemNumberGroup& group)
{
    int count = 0;
    for (const EffectItemNumber* member : group.members) {
        count = std::max(count, member->getValueCount());
    }
    return count;
}

} // namespace

// Inverse of orbit: pitch is the angle of eye - target from +y, yaw the angle about y from +z
// toward +x. Example: eye (0, 0, -1024) and target at the origin give pitch π/2, yaw π and
// distance 1024, and orbit turns these back into the same eye.
Anchor::Float4 CameraControl::orbitOf(const Anchor::Float4& eye, const Anchor::Float4& target, bool relative)
{
    const float dx = eye.x - target.x;
    const float dy = eye.y - target.y;
    const float dz = eye.z - target.z;
    return {std::atan2(std::sqrt(dx * dx + dz * dz), dy), std::atan2(dx, dz), std::sqrt(dx * dx + dy * dy + dz * dz),
            relative ? 1.0f : 0.0f};
}

// angles is changed in place, so successive drag steps accumulate; with dx = dy = 0 it only
// recomputes the eye around a new target at unchanged angles.
Anchor::Float4 CameraControl::orbit(Anchor::Float4& angles, int dx, int dy, bool ctrl, const Anchor::Float4& target)
{
    if (ctrl) {
        // Ctrl dollies: each pixel of dy adds 8 to the distance, so 1024 with dy = -10 becomes
        // 944; it never drops below 4.
        angles.z = std::max(4.0f, angles.z + static_cast<float>(dy) * 8.0f);
    } else {
        angles.y += static_cast<float>(dx) * orbitStep;
        angles.x = std::clamp(angles.x + static_cast<float>(dy) * orbitStep, lowestPitch, highestPitch);
    }
    const float pitch = angles.x;
    const float yaw = angles.y;
    const float distance = angles.z;
    // Spherical to Cartesian around the target with y as the polar axis; w = 1 marks a point.
    return {target.x + std::sin(pitch) * distance * std::sin(yaw), target.y + std::cos(pitch) * distance,
            target.z + std::sin(pitch) * distance * std::cos(yaw), 1.0f};
}

Anchor::Float4 CameraControl::keepFreeViewDistance(const Anchor::Float4& eye, Anchor::Float4 target)
{
    // A target on the eye has no direction to scale along, so it is nudged 1 along +z first.
    if (target.x == eye.x && target.y == eye.y && target.z == eye.z) {
        target.z += 1.0f;
    }
    const Anchor::Float4 d{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    const float length = lengthOf(d);
    if (length < nearestFreeView) {
        // Example: eye at the origin and target (0, 0, 64) give k = 4, so the target moves to (0,
        // 0, 256) in the same direction while the eye stays put.
        const float k = nearestFreeView / length;
        target = {eye.x + d.x * k, eye.y + d.y * k, eye.z + d.z * k, 1.0f};
    }
    return target;
}

bool CameraControl::isCameraEditable(const Anchor::AnchorEvent& event) const
{
    const EffectItemNumberGroup* groups[] = {&position, &targetOffset};
    // A drag over all sections writes one value for the whole object, so only groups with at most
    // one value qualify.
    if (event.id == Anchor::AnchorItem::allSectionsId) {
        return std::all_of(std::begin(groups), std::end(groups),
                           [](const EffectItemNumberGroup* group) { return largestValueCount(*group) <= 1; });
    }
    if (event.id <= 0 || !event.object) {
        return true;
    }
    const int middlePoints = static_cast<int>(event.object->points.size());
    // Ids past the middle points, such as the end point's points.size() + 1, are let through.
    if (event.id > middlePoints) {
        return true;
    }
    return std::all_of(std::begin(groups), std::end(groups), [&](const EffectItemNumberGroup* group) {
        const int count = largestValueCount(*group);
        // A middle point is editable when each group has at most one value or exactly middlePoints
        // + 2, e.g. 4 values with 2 middle points.
        return count < 2 || count == middlePoints + 2;
    });
}

void CameraControl::procAnchor(Render::RenderContext& context, float width, float height)
{
    // Only when the frame is seen through a camera and the render collects anchors.
    if (!context.anchors || !context.view.cameraControl) {
        return;
    }
    const auto* state = dynamic_cast<const CameraState*>(context.view.getCameraView());
    if (!state) {
        return;
    }
    createCameraAnchor(context, *context.anchors, *state);
    // Base position anchors appear only in free view; outside it the camera anchor's drag moves
    // the eye.
    if (state->freeView) {
        AnchorEffectBase::procAnchor(context, width, height);
    }
    context.procAnchorChain(width, height);
}

void CameraControl::createCameraAnchor(Render::RenderContext& context, AnchorPass& pass, const CameraState& state)
{
    // No anchor for a locked effect, a missing list or object, or an object on a locked layer.
    if (locked || !pass.list || !context.object) {
        return;
    }
    const Edit::Object& object = *context.object;
    if (context.scene && object.layer >= 0 && context.scene->getLayer(object.layer).layer->locked) {
        return;
    }
    // The effect must belong to the context's object; the entry found is what the button and
    // anchor refer to.
    const int index = object.findEffectIndex(this);
    if (index < 0) {
        return;
    }
    const EffectPtr entry = object.effects[static_cast<size_t>(index)];
    // The centre mark shows the camera's own target through the frame's view, which in free view
    // is not the target looked at.
    if (isFocus(pass, context)) {
        Anchor::addCenterMark(*pass.list, this, state.matrix.transform(state.own.target));
    }
    if (context.cameraViewPending) {
        int mode = 0;
        // Button mode: 0 in free view, 1 when both groups may be edited at the current point, else
        // 2.
        if (!state.freeView) {
            mode = position.isCurrentPointEditable(context) && targetOffset.isCurrentPointEditable(context) ? 1 : 2;
        }
        Anchor::addRect(*pass.list, context.object, entry, Anchor::AnchorItem::cameraButtonId, mode);
    }
    // Relative drags move the camera together with its target; free view never uses them.
    const bool relative = !state.freeView && hasRelativeTarget(context);
    // The end point at the object's last frame, the section's key point when the frame sits
    // exactly on its start, else every section; isCameraEditable judges drags by this id.
    int id = Anchor::AnchorItem::allSectionsId;
    if (context.frame == object.end) {
        id = static_cast<int>(object.points.size()) + 1;
    } else if (context.section.offset == 0) {
        id = context.section.index;
    }
    Anchor::AnchorItem& item = pass.list->emplace_back(Anchor::AnchorItem::KindCamera, Anchor::AnchorItem::Flag::camera,
                                                       context.object, entry, id);
    item.dragMatrix = state.matrix;
    // Not a position but the target offset items, which the Shift drags move along or pan.
    item.dragPoint[0] = {static_cast<float>(targetX.getValue(context)), static_cast<float>(targetY.getValue(context)),
                         static_cast<float>(targetZ.getValue(context)), 1.0f};
    item.dragPoint[1] = state.used.target;
    item.dragExtra[0] = orbitOf(state.used.eye, state.used.target, relative);
}

bool CameraControl::anchorEvent(Anchor::AnchorEvent& event)
{
    // Activating the camera button flips the display setting between free view and the camera's
    // own view, then the base handles the event as usual.
    if (event.type == Anchor::AnchorEvent::TypeActivate && event.id == Anchor::AnchorItem::cameraButtonId) {
        if (auto* settings = System::Singleton<Render::DisplaySettings>::find()) {
            settings->cameraFreeView = settings->cameraFreeView ? 0 : 1;
        }
        return AnchorEffectBase::anchorEvent(event);
    }
    // Camera drags are wholly handled here and never reach the base.
    if (event.type == Anchor::AnchorEvent::TypeCameraDrag) {
        dragCamera(event);
        return true;
    }
    return AnchorEffectBase::anchorEvent(event);
}

void CameraControl::dragCamera(Anchor::AnchorEvent& event)
{
    const int dx = event.step[0];
    const int dy = event.step[1];
    // Bound by reference, so the Shift pan and orbit below write into the event's own fields.
    Anchor::Float4& offset = event.startPoint;
    Anchor::Float4& target = event.currentPoint;
    Anchor::Float4& angles = event.extra[0];
    const bool shift = shiftDown(event);
    // Relative target: the target rides with the camera, so the drag moves the eye items instead
    // of orbiting.
    if (angles.w == 1.0f) {
        if (!isCameraEditable(event)) {
            showForbidden();
            return;
        }
        Anchor::Float4 move;
        if (shift) {
            // Shift dollies along the target offset, which in relative mode is the line of sight;
            // a zero offset falls back to +z.
            Anchor::Float4 along = lengthOf(offset) > 0.0f ? offset : Anchor::Float4{0.0f, 0.0f, 1.0f, 0.0f};
            // Example: offset (0, 0, 100) and dy = -5 give k = 0.4 and a move of (0, 0, 40), 8
            // units per pixel.
            const float k = -static_cast<float>(dy) * 8.0f / lengthOf(along);
            move = {along.x * k, along.y * k, along.z * k, 0.0f};
        } else {
            // A plain drag pans by the world move getObjectDelta gives for the negated step at the
            // target.
            const Anchor::Float4 moved = event.getObjectDelta(target, event.dragMatrix, -dx, -dy);
            move = {moved.x - target.x, moved.y - target.y, moved.z - target.z, 0.0f};
        }
        // Added rather than set, since the move is a difference from the current values.
        x.addAnchorValue(event, move.x);
        y.addAnchorValue(event, move.y);
        z.addAnchorValue(event, move.z);
        return;
    }
    // Shift alone pans the target and its offset by the same world move; the eye follows because
    // orbit is then called with no step.
    if (shift && !ctrlDown(event)) {
        const Anchor::Float4 moved = event.getObjectDelta(target, event.dragMatrix, -dx, -dy);
        const Anchor::Float4 m{moved.x - target.x, moved.y - target.y, moved.z - target.z, 0.0f};
        offset = {offset.x + m.x, offset.y + m.y, offset.z + m.z, 1.0f};
        target = {target.x + m.x, target.y + m.y, target.z + m.z, 1.0f};
    }
    // Shift+Ctrl dollies and a plain drag orbits.
    const Anchor::Float4 eye =
        shift && !ctrlDown(event) ? orbit(angles, 0, 0, false, target) : orbit(angles, dx, dy, ctrlDown(event), target);
    const auto* settings = System::Singleton<Render::DisplaySettings>::find();
    // The display setting, not the anchor's state, decides free view here; such drags touch only
    // the scene's camera, never the items.
    if (settings && settings->cameraFreeView && event.scene) {
        target = keepFreeViewDistance(eye, target);
        writeFreeView(*event.scene, eye, target);
        return;
    }
    // Checked only now, so free-view drags work even on key points whose items may not change.
    if (!isCameraEditable(event)) {
        showForbidden();
        return;
    }
    x.setAnchorValue(event, eye.x);
    y.setAnchorValue(event, eye.y);
    z.setAnchorValue(event, eye.z);
    // The offset is written only under Shift, the only case in which it may have moved.
    if (shift) {
        targetX.setAnchorValue(event, offset.x);
        targetY.setAnchorValue(event, offset.y);
        targetZ.setAnchorValue(event, offset.z);
    }
}

} // namespace Effect
