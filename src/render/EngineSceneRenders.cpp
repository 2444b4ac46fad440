/*
 * Answers the effects' scene renders for the engine: a nested scene frame is rendered by the
 * context's video worker, and a scene's sound by the audio worker of the registered RenderService.
 * One static instance is handed out by reference.
 */
#include "render/EngineSceneRenders.h"

#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "render/context/RenderContext.h"
#include "system/Singleton.h"

namespace Render {

namespace {

class EngineSceneRenders final : public SceneRenders {
public:
    std::shared_ptr<SceneFrameBuffer> renderNestedSceneFrame(RenderContext& context, int frame, int frameExtension,
                                                             int lastLayer) const override
    {
        // Without a video worker or a scene there is nothing to render on, so the caller gets an
        // empty pointer.
        if (context.videoWorker == nullptr || context.scene == nullptr) {
            return nullptr;
        }
        return context.videoWorker->renderNestedSceneFrame(*context.scene, frame, frameExtension, lastLayer);
    }
    std::shared_ptr<SceneAudioBuffer> requestSceneAudio(Edit::Scene& scene, int frame) const override
    {
        auto* render = System::Singleton<RenderService>::find();
        return render ? render->getAudioWorker().requestPreInputAudio(scene, frame) : nullptr;
    }
};

} // namespace

const SceneRenders& engineSceneRenders()
{
    static const EngineSceneRenders renders;
    return renders;
}

} // namespace Render
