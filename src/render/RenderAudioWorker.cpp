/*
 * Renders scene audio by walking a RenderSection over one frame at a time. renderFrame runs on the
 * frame worker under a read section of the edit service, while the pre-input and block paths walk
 * on the calling thread. Each walk's object tasks go to the bounded object worker, or run inline
 * while tasksHere is set. objectFailed_ then decides whether a frame's completion runs.
 * createSceneAudioBlock walks consecutive frames until one block of rate samples is covered,
 * queuing a copy task per frame and the completion after them.
 */
#include "render/RenderAudioWorker.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "render/context/AudioRenderContext.h"
#include "system/Log.h"

namespace Render {

namespace {

constexpr const char* blockPlace = "Render::RenderAudioWorker::createSceneAudioBlock";

// Sets the buffer's event when the last task holding it is run or destroyed.
struct DoneSignal {
    explicit DoneSignal(std::shared_ptr<RenderAudioWorker::RenderingBuffer> buffer) : buffer(std::move(buffer)) {}
    // The buffer is shared by the empty task's capture, so this runs when that task is run or
    // dropped, never before.
    ~DoneSignal() { buffer->done.set(); }
    DoneSignal(const DoneSignal&) = delete;
    DoneSignal& operator=(const DoneSignal&) = delete;
    std::shared_ptr<RenderAudioWorker::RenderingBuffer> buffer;
};

// Set while a walk on this thread runs its object tasks itself.
thread_local bool tasksHere = false;

} // namespace

RenderAudioWorker::RenderAudioWorker(Edit::EditService& edit) : RenderWorkerBase("RenderAudioWorker"), edit_(edit)
{
    // Caps the object worker's queue at objectQueueBound (10) tasks.
    objectWorker_.setMax(objectQueueBound);
}

RenderAudioWorker::~RenderAudioWorker()
{
    // Stopping here means no queued task runs once the members it uses are gone.
    stop();
}

void RenderAudioWorker::stop()
{
    stopFrameWorker();
    objectWorker_.stop();
}

void RenderAudioWorker::queueObjectTask(std::function<void()> work)
{
    if (tasksHere) {
        // A local flag, so a failure run inline never marks objectFailed_ of a frame on the
        // worker.
        std::atomic<bool> failed{false};
        runObjectTask("Render::RenderAudioWorker::queueObjectTask", "caller", failed, work);
        return;
    }
    objectWorker_.addTask(0, [this, work = std::move(work)] {
        runObjectTask("Render::RenderAudioWorker::queueObjectTask", "RenderObjectWorkerAudio", objectFailed_, work);
    });
}

void RenderAudioWorker::requestRenderingAudio(RenderTaskType type, int frame, Completion completion)
{
    queueFrameTask(type, "Render::RenderAudioWorker::requestRenderingAudio",
                   [this, frame, completion = std::move(completion)] { renderFrame(frame, completion); });
}

void RenderAudioWorker::renderFrame(int frame, const Completion& completion)
{
    Media::AudioBuffer audio;
    // Cleared before each walk; a failing object task sets it, and then the completion below is
    // skipped and the frame dropped.
    objectFailed_ = false;
    {
        Edit::ReadSection read = edit_.createReadSection();
        // Declared after the read section, so it is destroyed first, while the edit lock is still
        // held.
        const ObjectTasksDone done(objectWorker_);
        clearActiveScenes();
        if (read.scene) {
            RenderSection section(*this, *read.scene, frame, audio);
        }
    }
    if (!objectFailed_ && completion) {
        completion(frame, audio);
    }
}

std::shared_ptr<RenderAudioWorker::RenderingBuffer> RenderAudioWorker::requestPreInputAudio(Edit::Scene& scene,
                                                                                            int frame)
{
    auto buffer = std::make_shared<RenderingBuffer>();
    // A failed walk is logged and the buffer still returned, with its done signal queued below.
    try {
        RenderSection section(*this, scene, frame, *buffer);
    } catch (const std::exception& error) {
        System::Log::error("Render::RenderAudioWorker::requestPreInputAudio", "%s", error.what());
    }
    // Signalled once the object tasks ran, and also when the worker drops the task unrun because
    // it stopped: the reader never waits for ever.
    objectWorker_.addTask(0, [signal = std::make_shared<DoneSignal>(buffer)] {});
    return buffer;
}

std::shared_ptr<Media::AudioBuffer> RenderAudioWorker::renderPreInputAudioHere(Edit::Scene& scene, int frame)
{
    auto buffer = std::make_shared<Media::AudioBuffer>();
    // Saved and restored so that a nested call leaves the outer walk still running its tasks here;
    // the catch below makes sure the restore is reached.
    const bool outer = tasksHere;
    tasksHere = true;
    try {
        RenderSection section(*this, scene, frame, *buffer);
    } catch (const std::exception& error) {
        System::Log::error("Render::RenderAudioWorker::renderPreInputAudioHere", "%s", error.what());
    }
    tasksHere = outer;
    return buffer;
}

void RenderAudioWorker::createSceneAudioBlock(Edit::Scene& scene, int blockIndex, BlockCompletion completion)
{
    // A negative rate becomes 0, so the loop never runs and the completion gets an empty block.
    const int rate = std::max(scene.audioRate, 0);
    auto block = std::make_shared<Media::AudioBlockBuffer>();
    block->allocate(uint32_t(rate), 2);
    block->clear();
    auto frameAudio = std::make_shared<Media::AudioBuffer>();
    // First sample of the block, counted from the scene's start: block 3 at 48000 Hz starts at
    // 144000.
    const int64_t blockStart = int64_t(blockIndex) * rate;
    int64_t written = 0;
    // The frame holding the block's first sample: b·R·r / (R·s), with R cancelled so that no
    // product overflows.
    const int64_t first = scene.videoScale > 0 ? int64_t(blockIndex) * scene.videoRate / scene.videoScale : 0;
    for (int64_t n = std::max<int64_t>(first, 0); rate > 0 && blockIndex >= 0 && n <= scene.getLastFrame(); ++n) {
        {
            RenderSection section(*this, scene, int(n), *frameAudio);
        }
        const int64_t start = AudioRenderContext::frameSample(scene, n);
        // Offset into frame n of the next sample the block needs; only the first frame can give a
        // non-zero offset. When frameSample gives 1600 samples a frame at 30 fps, block 1 starts
        // at frame 30 with from 0, and 30 frames fill its 48000 samples.
        const int64_t from = blockStart + written - start;
        const int64_t count = AudioRenderContext::frameSample(scene, n + 1) - start;
        // An offset past the frame's end or before its start means the frames and the block
        // disagree; the block stops there, the rest stays silent.
        if (count < from || from < 0) {
            System::Log::error(blockPlace, "invalid rendering sample position.");
            break;
        }
        queueObjectTask([block, frameAudio, written, from, count] {
            // A mixed buffer of a different length skips the copy, leaving that span silent.
            if (count != int64_t(frameAudio->sampleCount)) {
                System::Log::error(blockPlace, "invalid rendering sample num.");
                return;
            }
            block->copyFrom(uint32_t(written), *frameAudio, uint32_t(from), uint32_t(count));
        });
        // Only the part of the frame from the offset on counts toward the block.
        written += count - from;
        if (written >= rate) {
            break;
        }
    }
    // Queued after every copy task of the walk.
    queueObjectTask([block, completion = std::move(completion)] {
        if (completion) {
            completion(block);
        }
    });
}

} // namespace Render
