#pragma once

#include "effect/item/EffectItemText.h"
#include "effect/script/ScriptEffect.h"

namespace Effect {

// "スクリプト制御": runs the script typed into its text item over the object's image. Its code
// comes with projects, so it runs in a state of its own without io, os, package or debug.
class ScriptEdit final : public ScriptEffect {
public:
    // The runner recognises the effect by this very array, never by the text.
    static const wchar_t effectName[];

    ScriptEdit();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ScriptEdit>(); }
    // The resource names the default engine.
    void createCommonResource() override;
    // Takes the prototype's resource; the script item stays this effect's own.
    void shareResource(const EffectBase& prototype) override;
    // An empty script leaves the image as it is.
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    EffectItemText script;
};

} // namespace Effect
