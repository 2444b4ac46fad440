#pragma once

#include "effect/builtin/OutputShaderEffect.h"
#include "effect/script/ScriptEffectDropFile.h"

#include <string>

namespace Edit {
class Object;
}
namespace Media {
class RenderBuffer;
}

namespace Effect {

// A scene-change script ("*.scn2", "*.scn"): a control object that hands the frame rendered just
// before its start (the layers above it) to its script, which draws it over the frame rendered so
// far through the effect's own drawing part. It takes no filters. The walk asks for the
// before-frame on the frame worker; the script runs on the object worker with the GPU locked.
class SceneChangeScript final : public ScriptEffectDropFile, public OutputShaderEffect {
public:
    explicit SceneChangeScript(const wchar_t* name);
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SceneChangeScript>(name); }

    // Asks the context's video worker for the frame before the object's start, drawn from the
    // layers above the object with their media running on to the current frame.
    void preInputVideo(Render::RenderContext& context) override;
    // The context's own placement: the script places the before-frame itself.
    OutputView getOutputView(const Render::RenderContext& context) const override;
    // Runs the script over a copy of the before-frame; a missing before-frame or a script error
    // is logged and leaves the frame as rendered so far.
    void controlVideo(Render::RenderContext& context) override;

    // How far the change has got at the frame: 1 / n on the object's first of n frames, 1 on its
    // last, kept within 0..1.
    static float getProgress(const Edit::Object& object, int frame);
    // The before-frame request of every scene change: the frame before the object's start, of
    // the layers above it, as the context's pre-input buffer.
    static void requestBeforeFrame(Render::RenderContext& context);
    // Takes the context's before-frame; none, or one that is not a rendered frame, is logged at
    // the place and gives null.
    static std::shared_ptr<::Media::RenderBuffer> takeBeforeFrame(Render::RenderContext& context, const char* place);

private:
};

} // namespace Effect
