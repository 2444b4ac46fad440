#pragma once

#include "worker/WorkerThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace Edit {
class Object;
class Scene;
} // namespace Edit
namespace Media {
class AudioBuffer;
class RenderBuffer;
} // namespace Media
namespace Effect {
struct AnchorPass;
}

namespace Render {

enum class RenderTaskType : int32_t;
class RenderVideoWorker;
class RenderAudioWorker;
class ResourceCache;

// What both render workers share: the frame worker that runs their frame tasks and the scenes
// whose sections are walking, which stops a scene from rendering itself.
class RenderWorkerBase {
public:
    // One walk of one scene at one frame: the constructor walks the layers and queues the work on
    // the worker's object worker; the destructor ends the scene's registration.
    class RenderSection {
    public:
        // Video: draws layers 0..lastLayer into the buffer.
        RenderSection(RenderVideoWorker& worker, Edit::Scene& scene, int frame, Media::RenderBuffer& buffer,
                      ResourceCache& cache, Effect::AnchorPass* anchors, int frameExtension, int lastLayer,
                      bool nested);
        // Audio: mixes the frame's sound into the target.
        RenderSection(RenderAudioWorker& worker, Edit::Scene& scene, int frame, Media::AudioBuffer& target);
        ~RenderSection();
        RenderSection(const RenderSection&) = delete;
        RenderSection& operator=(const RenderSection&) = delete;

    private:
        bool enter(const char* place);

        RenderWorkerBase& worker_;
        // -1 when the scene was already walking: it renders empty.
        int key_;
    };

    // Keys are scene ids, nested video renders add this.
    static constexpr int nestedKeyOffset = 1000000000;

    explicit RenderWorkerBase(const char* frameWorkerName);
    virtual ~RenderWorkerBase();
    RenderWorkerBase(const RenderWorkerBase&) = delete;
    RenderWorkerBase& operator=(const RenderWorkerBase&) = delete;

    // The last layer a control's range reaches: its range item's count (0 = every layer below);
    // without one, its own layer when ownLayer is set, else every layer below.
    static int getRangeEnd(const Edit::Object& object, bool ownLayer);

    Worker::WorkerThread& getFrameWorker() { return frameWorker_; }
    // Forgets the scenes of the calling thread's walks; a frame task starts with it.
    void clearActiveScenes();
    // The scenes walking on the calling thread.
    int getActiveSceneCount();

protected:
    // Waits for the object tasks of a render on every way out, so that nothing they use goes first.
    class ObjectTasksDone {
    public:
        explicit ObjectTasksDone(Worker::WorkerThread& worker) : worker_(worker) {}
        ~ObjectTasksDone() { worker_.waitIdle(); }
        ObjectTasksDone(const ObjectTasksDone&) = delete;
        ObjectTasksDone& operator=(const ObjectTasksDone&) = delete;

    private:
        Worker::WorkerThread& worker_;
    };

    // Queues a frame task keyed by its type; a preview request first removes the queued ones. A
    // failing task is logged with the worker's name and dropped: the program goes on.
    void queueFrameTask(RenderTaskType type, const char* place, std::function<void()> task);
    // Runs an object task; a failure spoils its frame, not the program: it is logged with the
    // object worker's name and marks the frame failed.
    static void runObjectTask(const char* place, const char* workerName, std::atomic<bool>& failed,
                              const std::function<void()>& work);
    // Stops the frame worker; derived workers call it before their members go.
    void stopFrameWorker() { frameWorker_.stop(); }

private:
    // A walk and the walks nested in it run on one thread, while the video frame worker may walk
    // a scene's audio blocks at the same time as the audio frame worker walks that scene: each
    // thread keeps its own set, so only a true recursion is refused.
    bool insertActiveScene(int key);
    void eraseActiveScene(int key);

    const char* frameWorkerName_;
    std::mutex activeMutex_;
    std::unordered_map<std::thread::id, std::unordered_set<int>> activeScenes_;
    Worker::WorkerThread frameWorker_;
};

} // namespace Render
