/*
 * Computes the view a camera control puts over its layers and keeps it in the context's control
 * states. preInputVideo turns the items, or in free view the scene's free camera, into a
 * CameraSetup and stores a CameraState with its view-projection matrix under the object.
 * controlVideo runs the first turn when the context has no camera control, letting the
 * camera-media chain append lights, and the second when it has one, lighting, drawing guides and
 * resolving transparency. States are immutable: setCameraRecord replaces one for the objects drawn
 * after it.
 */
#include "effect/builtin/CameraControl.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ControlStates.h"
#include "effect/movement/MovementBase.h"
#include "media/RenderBuffer.h"
#include "render/context/DisplaySettings.h"
#include "render/context/RenderContext.h"
#include "system/Singleton.h"

#include <cmath>
#include <mutex>
#include <string_view>

namespace Effect {

namespace {

constexpr float degreeToRadian = 0.017453292f;

// Guards every scene's free camera between the preview's drags and the render worker.
std::mutex freeViewMutex;

float valueAt(const EffectItemNumber& item, const Render::RenderContext& context)
{
    return static_cast<float>(item.getValue(context));
}

// The scene's size first: the walk runs before the object worker has sized the frame buffer.
void frameSize(const Render::RenderContext& context, float& width, float& height)
{
    if (context.scene) {
        width = static_cast<float>(context.scene->videoWidth);
        height = static_cast<float>(context.scene->videoHeight);
    } else if (context.view.target) {
        width = static_cast<float>(context.view.target->width);
        height = static_cast<float>(context.view.target->height);
    } else {
        width = height = 0.0f;
    }
}

bool freeViewShown(const Render::RenderContext& context)
{
    const auto* settings = System::Singleton<Render::DisplaySettings>::find();
    // Free view applies only to renders that collect anchors; other renders always use the items.
    return settings && settings->cameraFreeView != 0 && context.anchors != nullptr;
}

Anchor::Float4 minus(const Anchor::Float4& a, const Anchor::Float4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

Anchor::Float4 unit(const Anchor::Float4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Negated test, so a NaN length also yields the zero vector instead of a division.
    if (!(length > 0.0f)) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

// The look-at needs a direction: a target on the eye looks along +z.
CameraSetup separated(CameraSetup setup)
{
    if (setup.target.x == setup.eye.x && setup.target.y == setup.eye.y && setup.target.z == setup.eye.z) {
        setup.target.z += 1.0f;
    }
    return setup;
}

} // namespace

CameraControl::CameraControl() : MoveEffect(effectName, KindControl, MediaVideo)
{
    // The zero values of these two items show these texts instead of 0.
    targetLayer.zeroText = L"---";
    fieldOfView.zeroText = L"既定値";
    category = L"オブジェクト制御";
    positionGroup = &position;
    target = TargetCamera;
}

std::shared_ptr<EffectBase> CameraControl::createInstance() const
{
    return std::make_shared<CameraControl>();
}

float CameraControl::focalDistance(double fieldOfView, float height)
{
    // Non-positive or NaN angles fall back to 1024.
    if (!(fieldOfView > 0.0)) {
        return 1024.0f;
    }
    // Half the height over tan of half the angle: 90° over a 1080-pixel frame gives 540 / tan 45°
    // = 540, so at depth 540 one world unit is one pixel.
    return height * 0.5f / std::tan(static_cast<float>(fieldOfView) * 0.5f * degreeToRadian);
}

bool CameraControl::hasRelativeTarget(const Render::RenderContext& context) const
{
    // Relative only with the named movement and an object to compare layers with.
    if (!targetLayer.movement || targetLayer.movement->name != std::wstring_view(L"移動無し") || !context.object) {
        return false;
    }
    const int layer = static_cast<int>(targetLayer.getValue(context));
    // The item counts layers from 1 and the object's layer from 0: value 3 on an object whose
    // layer is 2 names its own layer.
    return layer - 1 == context.object->layer;
}

Anchor::Float4 CameraControl::getTargetPosition(const Render::RenderContext& context) const
{
    const Anchor::Float4 offset{valueAt(targetX, context), valueAt(targetY, context), valueAt(targetZ, context), 1.0f};
    // Relative: the offset is added to the camera's own X, Y, Z.
    if (hasRelativeTarget(context)) {
        return {valueAt(x, context) + offset.x, valueAt(y, context) + offset.y, valueAt(z, context) + offset.z, 1.0f};
    }
    const EffectItemLayerObject::Position base = targetLayer.getTargetPosition(context);
    return {base.x + offset.x, base.y + offset.y, base.z + offset.z, 1.0f};
}

CameraSetup CameraControl::getOwnSetup(const Render::RenderContext& context) const
{
    float width = 0.0f;
    float height = 0.0f;
    frameSize(context, width, height);
    // up keeps CameraSetup's default; only eye, target, focal and roll come from the items.
    CameraSetup own;
    own.eye = {valueAt(x, context), valueAt(y, context), valueAt(z, context), 1.0f};
    own.target = getTargetPosition(context);
    // The focal distance follows the frame height, so one angle gives a different focal in a
    // smaller scene.
    own.focal = focalDistance(fieldOfView.getValue(context), height);
    own.roll = valueAt(roll, context);
    return own;
}

Anchor::Matrix4 CameraControl::getViewMatrix(const CameraSetup& setup)
{
    const CameraSetup view = separated(setup);
    return Anchor::Matrix4::lookToLH(view.eye, minus(view.target, view.eye), view.up) *
           Anchor::Matrix4::rotationZ(view.roll * degreeToRadian);
}

Anchor::Matrix4 CameraControl::getProjectionMatrix(float focal, float width, float height)
{
    Anchor::Matrix4 projection;
    // Taking points as row vectors, view (x, y, z, 1) maps to clip (2f·x/W, -2f·y/H, f/20, z):
    // after dividing by z, x and y reach ±1 at the frame's edges on the focal plane, y flips
    // because world y points down, and depth f/20 ÷ z is 1 at z = f/20 and falls with distance.
    projection.m[0] = {2.0f * focal / width, 0.0f, 0.0f, 0.0f};
    projection.m[1] = {0.0f, -2.0f * focal / height, 0.0f, 0.0f};
    projection.m[2] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The near plane therefore sits at view depth f/20, which is 51.2 for the default focal of
    // 1024.
    projection.m[3] = {0.0f, 0.0f, focal / 20.0f, 0.0f};
    return projection;
}

Anchor::Matrix4 CameraControl::getViewProjectionMatrix(const CameraSetup& setup, float width, float height)
{
    return getViewMatrix(setup) * getProjectionMatrix(setup.focal, width, height);
}

std::array<Anchor::Float4, 4> CameraControl::getFrustumRays(const CameraSetup& setup, float width, float height)
{
    // The inverse view takes view-space points back to world; the view origin comes out as the
    // eye.
    const Anchor::Matrix4 inverse = getViewMatrix(setup).inverse();
    const Anchor::Float4 origin = inverse.transform({0.0f, 0.0f, 0.0f, 1.0f});
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    // At depth focal one world unit is one pixel, so half the frame size each way spans the image
    // exactly.
    const Anchor::Float4 corners[4] = {
        {-w, -h, setup.focal, 1.0f}, {w, -h, setup.focal, 1.0f}, {w, h, setup.focal, 1.0f}, {-w, h, setup.focal, 1.0f}};
    std::array<Anchor::Float4, 4> rays{};
    for (size_t i = 0; i < 4; ++i) {
        rays[i] = unit(minus(inverse.transform(corners[i]), origin));
    }
    return rays;
}

std::optional<std::pair<Anchor::Float4, Anchor::Float4>> CameraControl::clipToNearPlane(Anchor::Float4 q0,
                                                                                        Anchor::Float4 q1)
{
    // a is positive in front of the near plane. For points from getProjectionMatrix both ends
    // share z = f/20, so a is linear along the line and the cut below lands exactly on the plane.
    const float a0 = q0.w / q0.z - 1.0f;
    const float a1 = q1.w / q1.z - 1.0f;
    // Both ends behind, or NaN: nothing to draw.
    if (!(a0 > 0.0f) && !(a1 > 0.0f)) {
        return std::nullopt;
    }
    if (!(a0 > 0.0f) || !(a1 > 0.0f)) {
        // Where a crosses zero: a0 = 1 and a1 = -1 give t = 0.5, the midpoint. All four components
        // are interpolated, and the end with the smaller a, the one behind, is replaced.
        const float t = a0 / (a0 - a1);
        const Anchor::Float4 cut{q0.x - t * (q0.x - q1.x), q0.y - t * (q0.y - q1.y), q0.z - t * (q0.z - q1.z),
                                 q0.w - t * (q0.w - q1.w)};
        (a0 < a1 ? q0 : q1) = cut;
    }
    return std::make_pair(q0, q1);
}

CameraSetup CameraControl::readFreeView(const Edit::Scene& scene)
{
    std::array<double, 6> values{};
    {
        // Only the copy happens under the lock; the conversion runs after it is released.
        const std::lock_guard lock(freeViewMutex);
        values = scene.editState.cameraView.values;
    }
    // up, roll and focal stay at their defaults; preInputVideo puts the items' focal back.
    CameraSetup setup;
    setup.eye = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]), 1.0f};
    setup.target = {static_cast<float>(values[3]), static_cast<float>(values[4]), static_cast<float>(values[5]), 1.0f};
    return setup;
}

void CameraControl::writeFreeView(Edit::Scene& scene, const Anchor::Float4& eye, const Anchor::Float4& target)
{
    const std::lock_guard lock(freeViewMutex);
    scene.editState.cameraView.values = {eye.x, eye.y, eye.z, target.x, target.y, target.z};
}

std::optional<CameraRecord> CameraControl::getCameraRecord(const Render::RenderContext& context)
{
    const auto* state = dynamic_cast<const CameraState*>(context.view.getCameraView());
    if (!state) {
        return std::nullopt;
    }
    // used, not own, so in free view scripts see the free camera.
    const CameraSetup& view = state->used;
    return CameraRecord{view.eye.x,    view.eye.y, view.eye.z, view.focal, view.target.x, view.target.y,
                        view.target.z, view.roll,  -view.up.x, -view.up.y, -view.up.z};
}

bool CameraControl::setCameraRecord(Render::RenderContext& context, const CameraRecord& record)
{
    const auto* state = dynamic_cast<const CameraState*>(context.view.getCameraView());
    // Needs a camera state, and control states to replace it in.
    if (!state || !context.view.controlStates) {
        return false;
    }
    float width = 0.0f;
    float height = 0.0f;
    frameSize(context, width, height);
    CameraSetup used;
    used.eye = {record.x, record.y, record.z, 1.0f};
    used.target = {record.tx, record.ty, record.tz, 1.0f};
    used.up = {-record.ux, -record.uy, -record.uz, 0.0f};
    used.roll = record.rz;
    used.focal = record.d;
    // Keeps a target on the eye from leaving the look-at without a direction.
    used = separated(used);
    // CameraState is immutable, so a new one replaces the old under the view's camera control; own
    // and the free-view flag carry over, and the matrix is rebuilt from the record at the current
    // frame size.
    context.view.controlStates->setView(
        context.view.cameraControl.get(),
        std::make_shared<CameraState>(state->own, used, getViewProjectionMatrix(used, width, height), state->freeView));
    return true;
}

void CameraControl::preInputVideo(Render::RenderContext& context)
{
    // Skipped whenever the view already has a camera control, which includes the first turn's own
    // chain, so that chain never stores a view of its own.
    if (context.view.cameraControl || !context.object) {
        return;
    }
    // Control states are created on first need and then kept in the context.
    if (!context.view.controlStates) {
        context.view.controlStates = std::make_shared<ControlStates>();
    }
    float width = 0.0f;
    float height = 0.0f;
    frameSize(context, width, height);
    const CameraSetup own = getOwnSetup(context);
    // Free view needs the display setting, an anchor-collecting render and a scene to read from.
    const bool freeView = freeViewShown(context) && context.scene;
    CameraSetup used = own;
    if (freeView) {
        used = readFreeView(*context.scene);
        // The free camera stores only eye and target, so the focal comes from the items.
        used.focal = own.focal;
    }
    // Separated once here, so the stored used setup and its matrix always have a direction.
    used = separated(used);
    // Keyed by the camera's object; setCameraRecord later replaces it under the view's camera
    // control.
    context.view.controlStates->setView(
        context.object.get(),
        std::make_shared<CameraState>(own, used, getViewProjectionMatrix(used, width, height), freeView));
}

void CameraControl::controlVideo(Render::RenderContext& context)
{
    // Group control is cleared on both turns.
    context.view.groupControl.reset();
    if (!context.view.cameraControl) {
        firstTurn(context);
    } else {
        secondTurn(context);
    }
}

void CameraControl::firstTurn(Render::RenderContext& context)
{
    // Set first, so a CameraControl::preInputVideo reached through the chain returns at once.
    context.view.cameraControl = context.object;
    // Lights append their records to the frame buffer here.
    context.createObjectChain(cameraMedia);
    // Runs preInputVideo on the camera-media effects; CameraLight and CameraLightAmbient append
    // their records to the frame there.
    context.preInputVideoChain();
    context.chain.reset();
    // Both are cleared, so no chain or camera control leaves this turn.
    context.view.cameraControl.reset();
}

void CameraControl::secondTurn(Render::RenderContext& context)
{
    ::Media::RenderBuffer* frame = context.view.target;
    const auto* state = dynamic_cast<const CameraState*>(context.view.getCameraView());
    // Needs a frame with a texture and a camera state to use.
    if (!frame || !state || !frame->hasTexture()) {
        return;
    }
    // The corner rays of the used view go to applyLights; skipped when the first turn appended no
    // light.
    if (!frame->lights.empty()) {
        applyLights(context, *frame,
                    getFrustumRays(state->used, static_cast<float>(frame->width), static_cast<float>(frame->height)));
    }
    if (context.anchors) {
        drawGuides(context, *frame, *state);
    }
    // Transparency is resolved before the chain runs, so its effects work on the resolved frame.
    resolveTransparency(*frame);
    // A fresh camera-media chain, this time run through controlVideo, dropped again afterwards.
    context.createObjectChain(cameraMedia);
    context.controlVideoChain();
    context.chain.reset();
}

} // namespace Effect
