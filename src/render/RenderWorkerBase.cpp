/*
 * Implements what both render workers share. Frame tasks are queued on the frame worker keyed by
 * their request type, and an exception is caught, logged and dropped so the worker keeps running.
 * Object tasks are wrapped the same way and also mark their frame failed. A per-thread set of
 * scene keys lets a RenderSection refuse a scene that is already walking on the same thread: enter
 * registers the key and the destructor releases it.
 */
#include "render/RenderWorkerBase.h"

#include "edit/Object.h"
#include "effect/item/EffectItemInteger.h"
#include "render/RenderVideoWorker.h"
#include "system/Log.h"

namespace Render {

RenderWorkerBase::RenderWorkerBase(const char* frameWorkerName)
    : frameWorkerName_(frameWorkerName), frameWorker_(frameWorkerName)
{
}

RenderWorkerBase::~RenderWorkerBase()
{
    // By this point the derived worker's members are gone, so the tasks that use them must already
    // have been stopped through stopFrameWorker.
    frameWorker_.stop();
}

int RenderWorkerBase::getRangeEnd(const Edit::Object& object, bool ownLayer)
{
    // Large enough that every layer below falls inside the range: an object on layer 3 with no
    // range item and ownLayer false reaches 1000003.
    constexpr int allLayersBelow = 1000000;
    const Effect::EffectItemInteger* item = object.getLayerRangeItem();
    if (item == nullptr) {
        return ownLayer ? object.layer : object.layer + allLayersBelow;
    }
    // A value of 0 means every layer below: layer 5 with a value of 2 ends at layer 7, and with 0
    // at 1000005.
    return object.layer + (item->value == 0 ? allLayersBelow : item->value);
}

void RenderWorkerBase::queueFrameTask(RenderTaskType type, const char* place, std::function<void()> task)
{
    const auto key = static_cast<int32_t>(type);
    // Only a preview replaces queued work: tasks with the preview key are removed before the new
    // one is added, while playback and one-shot tasks stay queued.
    if (type == RenderTaskType::Preview) {
        frameWorker_.cancelTasks(key);
    }
    // place and frameWorkerName_ are copied as raw pointers, so their strings must outlive the
    // queued task.
    frameWorker_.addTask(key, [this, place, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& error) {
            System::Log::error(place, "[%s] exception.\n%s", frameWorkerName_, error.what());
        }
    });
}

void RenderWorkerBase::runObjectTask(const char* place, const char* workerName, std::atomic<bool>& failed,
                                     const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        // Set so that the frame task waiting on this render delivers nothing.
        failed = true;
        System::Log::error(place, "[%s] exception.\n%s", workerName, error.what());
    }
}

void RenderWorkerBase::clearActiveScenes()
{
    const std::lock_guard lock(activeMutex_);
    // Drops every key this thread holds at once, so leftover keys cannot make the next frame
    // task's scenes look recursive.
    activeScenes_.erase(std::this_thread::get_id());
}

int RenderWorkerBase::getActiveSceneCount()
{
    const std::lock_guard lock(activeMutex_);
    const auto found = activeScenes_.find(std::this_thread::get_id());
    return found == activeScenes_.end() ? 0 : static_cast<int>(found->second.size());
}

bool RenderWorkerBase::insertActiveScene(int key)
{
    const std::lock_guard lock(activeMutex_);
    // operator[] creates the thread's set on first use, and insert reports false when the key is
    // already there, which is how a recursion is detected.
    return activeScenes_[std::this_thread::get_id()].insert(key).second;
}

void RenderWorkerBase::eraseActiveScene(int key)
{
    const std::lock_guard lock(activeMutex_);
    const auto found = activeScenes_.find(std::this_thread::get_id());
    if (found == activeScenes_.end()) {
        return;
    }
    found->second.erase(key);
    // An emptied set is removed, so the map keeps no entry for a thread that has no walks.
    if (found->second.empty()) {
        activeScenes_.erase(found);
    }
}

bool RenderWorkerBase::RenderSection::enter(const char* place)
{
    if (worker_.insertActiveScene(key_)) {
        return true;
    }
    // key_ becomes -1 so the destructor leaves alone the entry that the outer walk still owns.
    System::Log::warn(place, "recursive scene. index=%d num=%d", key_, worker_.getActiveSceneCount());
    key_ = -1;
    return false;
}

RenderWorkerBase::RenderSection::~RenderSection()
{
    if (key_ != -1) {
        worker_.eraseActiveScene(key_);
    }
}

} // namespace Render
