/*
 * Turns volume and pan into left and right gains, multiplies them by the enclosing group's gains
 * and records them for each object in the render's control states.
 */
#include "effect/builtin/GroupAudioControl.h"

#include "edit/Object.h"
#include "render/context/AudioRenderContext.h"

namespace Effect {

GroupAudioControl::GroupAudioControl() : EffectBase(L"グループ制御(音声)", KindControl, MediaAudio)
{
    target = TargetAudio;
    category = L"オブジェクト制御";
}

std::shared_ptr<EffectBase> GroupAudioControl::createInstance() const
{
    return std::make_shared<GroupAudioControl>();
}

AudioGains GroupAudioControl::controlAudio(Render::RenderContext& context, const Edit::Object* enclosing) const
{
    if (!context.view.controlStates) {
        context.view.controlStates = std::make_shared<ControlStates>();
    }
    // Pan lowers only the far side: volume 100 and pan 30 give left 0.7 and right 1.0.
    const double level = volume.getValue(context) * 0.01;
    const double balance = pan.getValue(context);
    double left = level;
    double right = level;
    if (balance > 0.0) {
        left = level * (100.0 - balance) * 0.01;
    } else if (balance < 0.0) {
        right = level * (100.0 + balance) * 0.01;
    }
    // A parent of -1 marks a block with no enclosing group.
    AudioGains gains{static_cast<float>(left), static_cast<float>(right), -1};
    if (enclosing) {
        gains.parent = enclosing->layer;
        // If the enclosing group has no recorded gains, these gains stay unscaled.
        if (const std::optional<AudioGains> outer = context.view.controlStates->findGains(enclosing)) {
            gains.left *= outer->left;
            gains.right *= outer->right;
        }
    }
    context.view.controlStates->setGains(context.object.get(), gains);
    return gains;
}

void GroupAudioControl::controlAudio(Render::AudioRenderContext& context)
{
    controlAudio(context, context.groupAudioControl.get());
}

} // namespace Effect
