#include "effect/OutputView.h"

#include "edit/Object.h"
#include "effect/ControlStates.h"
#include "effect/EffectBase.h"
#include "effect/ViewControl.h"
#include "media/LightRecord.h"
#include "media/RenderBuffer.h"

namespace Effect {

using Anchor::Matrix4;

namespace {

constexpr float degreeToRadian = 0.017453292f;
constexpr float focalDistance = 1024.0f;

} // namespace

const ViewControl* OutputView::findView(const std::shared_ptr<Edit::Object>& control) const
{
    if (!control) {
        return nullptr;
    }
    if (controlStates) {
        if (const ViewControl* state = controlStates->findView(control.get())) {
            return state;
        }
    }
    if (control->effects.empty()) {
        return nullptr;
    }
    return dynamic_cast<const ViewControl*>(control->effects.front().get());
}

const ViewControl* OutputView::getCameraView() const
{
    return findView(cameraControl);
}

const ViewControl* OutputView::getGroupView() const
{
    return findView(groupControl);
}

Matrix4 OutputView::getRotationMatrix() const
{
    return Matrix4::scaling(zoomX, zoomY, zoomZ) * Matrix4::rotationZ(rz * degreeToRadian) *
           Matrix4::rotationY(ry * degreeToRadian) * Matrix4::rotationX(rx * degreeToRadian);
}

Matrix4 OutputView::getObjectMatrix() const
{
    return Matrix4::translation(-cx, -cy, -cz) * getRotationMatrix() * Matrix4::translation(x, y, z);
}

Matrix4 OutputView::getWorldMatrix() const
{
    if (const ViewControl* group = getGroupView()) {
        return getObjectMatrix() * group->getWorldMatrix();
    }
    return getObjectMatrix();
}

Matrix4 OutputView::getScreenMatrix(float width, float height) const
{
    Matrix4 projection;
    projection.m[0] = {2.0f * focalDistance / width, 0.0f, 0.0f, 0.0f};
    projection.m[1] = {0.0f, -2.0f * focalDistance / height, 0.0f, 0.0f};
    projection.m[2] = {0.0f, 0.0f, 0.0f, 1.0f};
    projection.m[3] = {0.0f, 0.0f, 51.2f, 0.0f};
    return Matrix4::translation(-x, -y, focalDistance) * projection *
           Matrix4::translation(2.0f * x / width, -2.0f * y / height, 0.0f);
}

Matrix4 OutputView::getViewProjectionMatrix() const
{
    if (const ViewControl* camera = getCameraView()) {
        return camera->getViewProjectionMatrix();
    }
    if (const ViewControl* group = getGroupView()) {
        return group->getViewProjectionMatrix();
    }
    const float width = target ? static_cast<float>(target->width) : 0.0f;
    const float height = target ? static_cast<float>(target->height) : 0.0f;
    return getScreenMatrix(width, height);
}

Matrix4 OutputView::getWorldViewProjectionMatrix() const
{
    return getWorldMatrix() * getViewProjectionMatrix();
}

Matrix4 OutputView::getGroupViewMatrix() const
{
    const ViewControl* group = getGroupView();
    if (const ViewControl* camera = getCameraView()) {
        return group ? group->getWorldMatrix() * camera->getViewProjectionMatrix() : camera->getViewProjectionMatrix();
    }
    if (group) {
        return group->getWorldMatrix() * group->getViewProjectionMatrix();
    }
    return Matrix4::translation(0.0f, 0.0f, -z) * getViewProjectionMatrix();
}

Matrix4 OutputView::getShadowMatrix(const Media::LightRecord& light) const
{
    const ViewControl* camera = getCameraView();
    const Anchor::Float4 p = camera ? camera->getTargetPoint() : Anchor::Float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float* d = light.direction;
    const Matrix4 view = Matrix4::lookToLH({p.x + d[0], p.y + d[1], p.z + d[2], 1.0f}, {-d[0], -d[1], -d[2], 0.0f},
                                           {0.0f, 1.0f, 0.0f, 0.0f});
    const float size = light.shadowRange[0];
    const float depth = light.shadowRange[1];
    Matrix4 projection;
    projection.m[0] = {2.0f / size, 0.0f, 0.0f, 0.0f};
    projection.m[1] = {0.0f, -2.0f / size, 0.0f, 0.0f};
    projection.m[2] = {0.0f, 0.0f, 1.0f / depth, 0.0f};
    projection.m[3] = {0.0f, 0.0f, 0.5f, 1.0f};
    return view * projection;
}

} // namespace Effect
