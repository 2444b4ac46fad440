/*
 * Provides the process-wide slot through which effects reach the engine's scene renders. Until
 * something is installed, the slot holds an object that returns null for every request and logs a
 * warning.
 */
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

private:
    // Once after each install.
    void warnOnce() const
    {
        const uint64_t generation = SceneRenders::seam().generation();
        // exchange stores the current generation and returns the previous one, so only the first
        // caller after a generation change logs, even when threads race.
        if (warnedAt_.exchange(generation) != generation) {
            System::Log::warn("Render::SceneRenders", "no render engine installed: scene renders give nothing");
        }
    }
    mutable std::atomic<uint64_t> warnedAt_{UINT64_MAX};
};

const MissingSceneRenders missing;

} // namespace

void SceneAudioBuffer::wait() const
{
    Gpu::ContextLock::releasedDuring([this] { done.wait(); });
}

System::Seam<const SceneRenders*>& SceneRenders::seam()
{
    // Built on first use, with the thread-safe initialisation of a function-local static.
    static System::Seam<const SceneRenders*> seam(System::SeamThread::Workers, &missing);
    return seam;
}

const SceneRenders& SceneRenders::get()
{
    return *seam().get();
}

} // namespace Render
