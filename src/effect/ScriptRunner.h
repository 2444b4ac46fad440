#pragma once

#include "system/Seam.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Media {
class ResourceBuffer;
}
namespace Render {
struct ObjectSection;
struct RenderContext;
} // namespace Render

namespace Effect {

class EffectItemNumber;
class SceneChangeScript;
class ScriptEffect;
class ScriptMovement;

// Runs the scripts of movements, script effects, scene changes and text blocks on the engine that
// start-up installs (the plug-in layer's script service). The default has no engine: each call
// throws NoEngine, which the callers log as the script's failure. Installed before any render
// worker runs and removed after the last one has stopped; called from any thread.
class ScriptRunner {
public:
    struct NoEngine : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    using ImagePtr = std::unique_ptr<Media::ResourceBuffer>;

    virtual ~ScriptRunner() = default;

    // The movement's value for the item at this frame; a script error throws.
    virtual double runMovement(const ScriptMovement& movement, const EffectItemNumber& item,
                               const Render::ObjectSection& section, const Render::RenderContext& context) const;
    // Runs the text as the effect's script over the image (none for inputs) and gives the image
    // back; a script error throws.
    virtual ImagePtr runEffect(ScriptEffect& effect, Render::RenderContext& context, ImagePtr image,
                               const std::string& text) const;
    // Runs the text with the before-frame as the object image and the progress the script reads
    // as "scenechange"; a script error throws.
    virtual void runSceneChange(SceneChangeScript& effect, Render::RenderContext& context, ImagePtr before,
                                float progress, const std::string& text) const;
    // Runs the code of one text block and gives what it wrote with mes; a script error throws.
    virtual std::wstring runText(ScriptEffect& effect, Render::RenderContext& context, const std::string& code) const;

    // Installed while no render task runs; null restores the default.
    static System::Seam<std::unique_ptr<ScriptRunner>>& seam();
    static const ScriptRunner& get();
};

} // namespace Effect
