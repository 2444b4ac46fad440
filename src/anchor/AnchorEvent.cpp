/*
 * Builds the event an anchor's effect receives from an item, taking the snap setting, scene and
 * jump callback from the control's document when a control is given. It also converts a mouse move
 * in preview pixels into a point in an anchor's own space, through a matrix and its inverse.
 */
#include "anchor/AnchorEvent.h"

#include "anchor/AnchorControl.h"

#include <algorithm>
#include <cmath>

namespace Anchor {

AnchorEvent AnchorEvent::fromItem(AnchorControl* control, const AnchorItem& item, int type)
{
    AnchorEvent event;
    event.control = control;
    if (control) {
        AnchorDocument& document = control->getDocument();
        event.snap = document.getAnchorOptions().moveSnap;
        event.scene = document.getAnchorScene();
        event.jumpToFrame = [&document](int frame) { document.jumpToFrame(frame); };
    }
    event.object = item.object;
    event.effect = item.effect;
    event.id = item.id;
    event.flags = item.flags;
    event.type = type;
    event.dragMatrix = item.dragMatrix;
    event.startPoint = item.dragPoint[0];
    event.currentPoint = item.dragPoint[1];
    event.extra = item.dragExtra;
    event.origin = item.dragOrigin;
    event.label = item.label;
    event.userValue = item.userValue;
    return event;
}

Float4 AnchorEvent::getObjectDelta(const Float4& point, const Matrix4& matrix, int dx, int dy) const
{
    Float4 clip = matrix.transform(point);
    const float w = std::max(std::fabs(clip.w), 1.0f);
    float width = 1.0f;
    float height = 1.0f;
    if (control) {
        const VideoRect& rect = control->videoRect;
        width = std::max(rect.right - rect.left, 1.0f);
        height = std::max(rect.bottom - rect.top, 1.0f);
    }
    // Normalised x spans 2 across the video width, and clip x is that times w: 32 pixels over a
    // width of 640 at w = 1 adds 0.1. Y is subtracted because pixel y grows downwards.
    clip.x += 2.0f * static_cast<float>(dx) * w / width;
    clip.y -= 2.0f * static_cast<float>(dy) * w / height;
    return matrix.inverse().transform(clip);
}

} // namespace Anchor
