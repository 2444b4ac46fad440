/*
 * Records a group view for each control object in the render's control states: the group's
 * transform, a view-projection and a flatness flag. A group inside another composes its transform
 * with the enclosing world matrix and reuses the enclosing view-projection. A top-level group
 * builds a screen matrix from the frame size and its own X and Y.
 */
#include "effect/builtin/GroupControl.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ControlStates.h"
#include "media/RenderBuffer.h"
#include "render/context/RenderContext.h"

namespace Effect {

namespace {

constexpr float groupDegreeToRadian = 0.017453292f;

float valueAt(const EffectItemNumber& item, const Render::RenderContext& context)
{
    return static_cast<float>(item.getValue(context));
}

// The frame buffer the group's objects are drawn into.
void frameSize(const Render::RenderContext& context, float& width, float& height)
{
    if (context.view.target) {
        width = static_cast<float>(context.view.target->width);
        height = static_cast<float>(context.view.target->height);
    } else if (context.scene) {
        width = static_cast<float>(context.scene->videoWidth);
        height = static_cast<float>(context.scene->videoHeight);
    } else {
        width = height = 0.0f;
    }
}

} // namespace

GroupControl::GroupControl() : MoveEffect(L"グループ制御", KindControl, MediaVideo)
{
    target = TargetVideo;
    category = L"オブジェクト制御";
    positionGroup = &position;
    sizeItem = &zoom;
}

std::shared_ptr<EffectBase> GroupControl::createInstance() const
{
    return std::make_shared<GroupControl>();
}

Anchor::Matrix4 GroupControl::getTransform(const Render::RenderContext& context) const
{
    const float scale = valueAt(zoom, context) * 0.01f;
    return Anchor::Matrix4::rotationZ(valueAt(rotationZ, context) * groupDegreeToRadian) *
           Anchor::Matrix4::rotationY(valueAt(rotationY, context) * groupDegreeToRadian) *
           Anchor::Matrix4::rotationX(valueAt(rotationX, context) * groupDegreeToRadian) *
           Anchor::Matrix4::scaling(scale, scale, scale) *
           Anchor::Matrix4::translation(valueAt(x, context), valueAt(y, context), valueAt(z, context));
}

bool GroupControl::isFlat(const Render::RenderContext& context) const
{
    // The comparisons are exact: any nonzero rotation or Z, or any zoom other than 100, counts as
    // not flat.
    return zoom.getValue(context) == 100.0 && z.getValue(context) == 0.0 && rotationZ.getValue(context) == 0.0 &&
           rotationY.getValue(context) == 0.0 && rotationX.getValue(context) == 0.0;
}

void GroupControl::controlVideo(Render::RenderContext& context)
{
    // The first control that runs creates the shared states.
    if (!context.view.controlStates) {
        context.view.controlStates = std::make_shared<ControlStates>();
    }
    const Anchor::Matrix4 transform = getTransform(context);
    const bool flat = isFlat(context);
    const ViewControl* enclosing = context.view.getGroupView();
    std::shared_ptr<const ViewControl> state;
    // With row vectors, the group's own transform applies before the enclosing world matrix. The
    // group is flat only if the enclosing one is, and it records the enclosing control's layer.
    if (context.view.groupControl && enclosing) {
        state =
            std::make_shared<GroupView>(transform * enclosing->getWorldMatrix(), enclosing->getViewProjectionMatrix(),
                                        flat && enclosing->isFlat(), context.view.groupControl->layer);
    } else {
        float width = 0.0f;
        float height = 0.0f;
        frameSize(context, width, height);
        OutputView own;
        // X and Y reach the screen matrix through the output view as well as through the
        // transform.
        own.x = valueAt(x, context);
        own.y = valueAt(y, context);
        state = std::make_shared<GroupView>(transform, own.getScreenMatrix(width, height), flat, -1);
    }
    context.view.controlStates->setView(context.object.get(), std::move(state));
}

} // namespace Effect
