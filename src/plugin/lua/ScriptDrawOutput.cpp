#include "plugin/lua/LuaInstance.h"

#include "edit/Object.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/script/SceneChangeScript.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"

// Which output draws what a script draws: a scene change has no output effect and no chain, so
// its script draws through the scene-change effect's own drawing part; every other script draws
// through the standard drawing output of its base object.
namespace Plugin {

namespace {

Effect::SceneChangeScript* sceneChangeOf(const Render::RenderContext& context)
{
    if (!context.object || context.object->effects.empty()) {
        return nullptr;
    }
    Effect::EffectBase* first = context.object->effects.front().get();
    if (first == nullptr || first->kind != Effect::EffectBase::KindControl) {
        return nullptr;
    }
    return dynamic_cast<Effect::SceneChangeScript*>(first);
}

Effect::BasicOutput* basicOutputOf(const Render::RenderContext& context)
{
    const auto& base =
        context.chain && !context.chain->empty() && context.chain->front() ? context.chain->front() : context.object;
    return base && base->effects.size() >= 2 ? dynamic_cast<Effect::BasicOutput*>(base->effects[1].get()) : nullptr;
}

} // namespace

void ScriptPluginInstance::drawImage(Media::ResourceBuffer& target, const Effect::OutputView& view,
                                     Media::ResourceBuffer* image, const Media::VertexList* geometry) const
{
    const Render::RenderContext& context = getRenderVideoTarget();
    Effect::OutputShaderEffect* output = sceneChangeOf(context);
    if (output == nullptr) {
        output = basicOutputOf(context);
    }
    if (output == nullptr) {
        return;
    }
    const GpuAccess gpu;
    output->drawImage(view, target, image, geometry);
}

void ScriptPluginInstance::drawObject(Render::RenderContext& copy, Media::ResourceBuffer* image) const
{
    const GpuAccess gpu;
    if (Effect::SceneChangeScript* sceneChange = sceneChangeOf(copy)) {
        if (copy.view.target != nullptr) {
            sceneChange->drawObject(copy, *copy.view.target, image);
        }
        return;
    }
    copy.outputVideo(image != nullptr ? image->clone() : nullptr);
}

} // namespace Plugin
