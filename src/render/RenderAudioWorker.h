#pragma once

#include "media/AudioBuffer.h"
#include "render/RenderVideoWorker.h"
#include "render/RenderWorkerBase.h"
#include "sync/Event.h"

#include <atomic>
#include <functional>
#include <memory>

namespace Edit {
class EditService;
}

namespace Render {

// Mixes the sound of scene frames the way the video worker draws them: frame tasks walk the scene
// under the shared edit lock, one task per sounding object runs on the object worker and mixes
// into the frame's buffer. Also renders one-second blocks of a scene's audio and the frame audio
// a picture needs while it is drawn.
class RenderAudioWorker : public RenderWorkerBase {
public:
    using Completion = std::function<void(int frame, Media::AudioBuffer& audio)>;
    using BlockCompletion = std::function<void(const std::shared_ptr<Media::AudioBlockBuffer>& block)>;

    // A frame's audio that a caller waits for.
    using RenderingBuffer = SceneAudioBuffer;

    static constexpr int objectQueueBound = 10;

    explicit RenderAudioWorker(Edit::EditService& edit);
    ~RenderAudioWorker() override;

    // Queues the frame of the current scene; returns at once.
    void requestRenderingAudio(RenderTaskType type, int frame, Completion completion);
    // Walks on the calling thread, which renders a picture under the edit lock: queuing behind an
    // audio frame task that waits for that lock could never end.
    std::shared_ptr<RenderingBuffer> requestPreInputAudio(Edit::Scene& scene, int frame);
    // The same with the object tasks run on the calling thread too, for a caller that holds a
    // lock those tasks may need (a script, whose lock a sound's movement script takes).
    std::shared_ptr<Media::AudioBuffer> renderPreInputAudioHere(Edit::Scene& scene, int frame);
    // Second number block of the scene's audio, walked on the calling thread; the completion runs
    // on the object worker.
    void createSceneAudioBlock(Edit::Scene& scene, int block, BlockCompletion completion);
    // Stops both workers: queued tasks are dropped.
    void stop();

    Worker::WorkerThread& getObjectWorker() { return objectWorker_; }
    // Runs the work on the object worker; a failure is logged and drops the frame.
    void queueObjectTask(std::function<void()> work);

private:
    void renderFrame(int frame, const Completion& completion);

    Edit::EditService& edit_;
    std::atomic<bool> objectFailed_{false};
    Worker::WorkerThread objectWorker_{"RenderObjectWorkerAudio"};
};

} // namespace Render
