#include "render/context/SceneRenders.h"

#include "gpu/ContextLock.h"
#include "system/Log.h"

#include <atomic>

namespace Render {

namespace {

class MissingSceneRenders final : public SceneRenders {
public:
    std::shared_ptr<SceneFrameBuffer> renderNestedSceneFrame(RenderContext&, int, int, int) const override
    {
        warnOnce();
        return nullptr;
    }
    std::shared_ptr<SceneAudioBuffer> requestSceneAudio(Edit::Scene&, int) const override
    {
        warnOnce();
        return nullptr;
    }

    // Every install starts a new warning.
    void rearm() const { warned_ = false; }

private:
    void warnOnce() const
    {
        if (!warned_.exchange(true)) {
            System::Log::warn("Render::SceneRenders", "no render engine installed: scene renders give nothing");
        }
    }
    mutable std::atomic<bool> warned_{false};
};

const MissingSceneRenders missing;
std::atomic<const SceneRenders*> installed{&missing};

} // namespace

void SceneAudioBuffer::wait() const
{
    Gpu::ContextLock::releasedDuring([this] { done.wait(); });
}

void SceneRenders::install(const SceneRenders* renders)
{
    missing.rearm();
    installed.store(renders ? renders : &missing);
}

const SceneRenders& SceneRenders::get()
{
    return *installed.load();
}

} // namespace Render
