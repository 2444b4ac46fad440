/*
 * Implements Effect::ScriptRunner by forwarding each call unchanged to the free functions of
 * ScriptService.h. Those functions look up the process's script service and engine on every call,
 * and the runner keeps no state of its own.
 */
#include "plugin/lua/ServiceScriptRunner.h"

#include "media/ResourceBuffer.h"
#include "plugin/lua/ScriptService.h"

namespace Plugin {

double ServiceScriptRunner::runMovement(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
                                        const Render::ObjectSection& section,
                                        const Render::RenderContext& context) const
{
    return runMovementScript(movement, item, section, context);
}

ServiceScriptRunner::ImagePtr ServiceScriptRunner::runEffect(Effect::ScriptEffect& effect,
                                                             Render::RenderContext& context, ImagePtr image,
                                                             const std::string& text) const
{
    // Ownership of the image passes through to the script run and comes back as the result.
    return runEffectScript(effect, context, std::move(image), text);
}

void ServiceScriptRunner::runSceneChange(Effect::SceneChangeScript& effect, Render::RenderContext& context,
                                         ImagePtr before, float progress, const std::string& text) const
{
    // before is moved on and never returned to the caller.
    runSceneChangeScript(effect, context, std::move(before), progress, text);
}

std::wstring ServiceScriptRunner::runText(Effect::ScriptEffect& effect, Render::RenderContext& context,
                                          const std::string& code) const
{
    return runTextScript(effect, context, code);
}

} // namespace Plugin
