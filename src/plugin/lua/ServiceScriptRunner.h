#pragma once

#include "effect/ScriptRunner.h"

namespace Plugin {

// The effects' scripts run through the process's script service (ScriptService.h); start-up
// installs it as the effects' script runner.
class ServiceScriptRunner : public Effect::ScriptRunner {
public:
    double runMovement(const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
                       const Render::ObjectSection& section, const Render::RenderContext& context) const override;
    ImagePtr runEffect(Effect::ScriptEffect& effect, Render::RenderContext& context, ImagePtr image,
                       const std::string& text) const override;
    void runSceneChange(Effect::SceneChangeScript& effect, Render::RenderContext& context, ImagePtr before,
                        float progress, const std::string& text) const override;
    std::wstring runText(Effect::ScriptEffect& effect, Render::RenderContext& context,
                         const std::string& code) const override;
};

} // namespace Plugin
