#pragma once

#include "anchor/AnchorMath.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Edit {
class Object;
}
namespace Gpu {
class SamplerState;
}
namespace Media {
class RenderBuffer;
struct LightRecord;
} // namespace Media

namespace Effect {

class ControlStates;
class ViewControl;

// A rectangle of an image, in its pixels, and the size of the whole image.
struct ImagePart {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fullWidth = 0;
    uint32_t fullHeight = 0;
    bool operator==(const ImagePart&) const = default;
};

// Where and how an object is placed in the frame: position, rotation, zoom and the controls whose
// range holds it. Copied by value; the two control references are shared.
struct OutputView {
    // T(-c) S(zoom) Rz Ry Rx T(x, y, z).
    Anchor::Matrix4 getObjectMatrix() const;
    // The object matrix, times the group control's world matrix when there is one.
    Anchor::Matrix4 getWorldMatrix() const;
    // A perspective of focal distance 1024 centred on the object's own position.
    Anchor::Matrix4 getScreenMatrix(float width, float height) const;
    // Of the camera control, else of the group control, else the screen of the target.
    Anchor::Matrix4 getViewProjectionMatrix() const;
    Anchor::Matrix4 getWorldViewProjectionMatrix() const;
    // Maps the space the object's position is measured in (the group's or the frame's) to clip space.
    Anchor::Matrix4 getGroupViewMatrix() const;
    // S(zoom) Rz Ry Rx.
    Anchor::Matrix4 getRotationMatrix() const;
    // The light's view and projection for shadows; only meaningful under a camera control.
    Anchor::Matrix4 getShadowMatrix(const Media::LightRecord& light) const;
    // Projects points given in the object's own space: the world-view-projection product.
    Anchor::Matrix4 getClipMatrix() const { return getWorldViewProjectionMatrix(); }

    // The part of an image of this size, drawn with this view into the target, that the target
    // shows, with a margin for the draw's sampling; its sizes keep the parity of the image's, so
    // that the part is centred on whole pixels of it. None when all of it shows, and when the view
    // cannot tell: under a camera or group control, or with the image turned out of the target's
    // plane.
    std::optional<ImagePart> shownPart(uint32_t width, uint32_t height) const;

    // The matrices the camera and group controls left, or none.
    const ViewControl* getCameraView() const;
    const ViewControl* getGroupView() const;
    // What a control object left for this render: its entry in the control states, else its
    // first effect when that is a view control itself.
    const ViewControl* findView(const std::shared_ptr<Edit::Object>& control) const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Degrees.
    float rx = 0.0f;
    float ry = 0.0f;
    float rz = 0.0f;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    float zoomZ = 1.0f;
    // The rotation centre, relative to the object.
    float cx = 0.0f;
    float cy = 0.0f;
    float cz = 0.0f;
    float alpha = 1.0f;
    float gloss = 0.7f;
    int blend = 0;
    // Chosen by a script; null is the default sampling.
    const Gpu::SamplerState* sampler = nullptr;
    bool culling = false;
    int billboard = 0;
    // The buffer the object is drawn into; borrowed from the render.
    Media::RenderBuffer* target = nullptr;
    std::shared_ptr<Edit::Object> cameraControl;
    // The innermost enclosing group control.
    std::shared_ptr<Edit::Object> groupControl;
    // The results of the render's control objects; made by the first control that runs.
    std::shared_ptr<ControlStates> controlStates;
};

} // namespace Effect
