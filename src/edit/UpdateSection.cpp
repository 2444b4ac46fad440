/*
 * Implements the edit and render scopes around the service's edit lock. Opening an UpdateSection
 * stops playback, takes the current scene, then takes the exclusive lock. Its destructor
 * renormalises the layers and commits any open undo group. It then releases the lock, and only
 * after that runs the window refreshes and the listeners, each wrapped in runStep so one failure
 * does not skip the rest. ReadSection holds the shared lock for its lifetime and can step aside
 * for a waiting writer.
 */
#include "edit/UpdateSection.h"

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "system/Log.h"

namespace Edit {

namespace {

// Closing a scope runs in destructors, possibly while an exception unwinds: a failing step is
// logged and the next one still runs.
template <typename F> void runStep(const char* what, F&& step) noexcept
{
    try {
        step();
    } catch (const std::exception& e) {
        System::Log::error("Edit::UpdateSection::~UpdateSection", "%s failed: %s", what, e.what());
    } catch (...) {
        System::Log::error("Edit::UpdateSection::~UpdateSection", "%s failed.", what);
    }
}

} // namespace

UpdateSection::UpdateSection(EditService& service)
    : Event::EventInstance(service.events_), service_(service), lock_(&service.lock_)
{
    // Playing is sampled before stopPlayback so the check below can detect a real change from
    // playing to stopped; only then does the cursor move.
    const bool wasPlaying = service.currentScene_ && service.currentScene_->editState.playing;
    service.hooks_.getPlayback().stopPlayback();
    // The cursor takes the frame where the playback stopped.
    if (wasPlaying && !service.currentScene_->editState.playing) {
        auto& state = service.currentScene_->editState;
        state.cursorFrame = state.playbackFrame;
    }
    scene = service.currentScene_;
    lock_->lockExclusive();
}

UpdateSection::~UpdateSection()
{
    SettingWindows& windows = service_.hooks_.getSettingWindows();
    if (layersChanged && scene) {
        runStep("layer update", [&] {
            // If the focused object has been left at layer -1 by the update, the focus is dropped
            // and reported as a focus change.
            scene->updateLayerObjects();
            auto& focus = scene->editState.focusObject;
            if (focus && focus->layer == -1) {
                focus.reset();
                focusChanged = true;
            }
        });
    }
    if (undoGroupOpen_) {
        service_.hooks_.getUndo().commitGroup();
    }
    // The lock is released before any refresh or listener runs, so that code runs without the
    // exclusive lock held. Nulling lock_ makes the release happen once.
    if (lock_) {
        lock_->unlockExclusive();
        lock_ = nullptr;
    }
    if (settingSectionCountReset) {
        runStep("setting section reset", [&] { windows.resetSettingSectionCount(); });
    }
    // A panel rebuild takes the place of the lighter effect-state refresh, so at most one of the
    // two runs.
    if (settingPanelsRebuild) {
        runStep("setting panel rebuild", [&] { windows.rebuildSettingPanels(); });
    } else if (effectStatesChanged) {
        runStep("setting panel refresh", [&] { windows.refreshSettingEffectStates(); });
    }
    if (timeWindowRefresh) {
        runStep("time window refresh", [&] { windows.refreshTimeWindow(target); });
    }
    if (colorWindowRefresh) {
        runStep("colour window refresh", [&] { windows.refreshColorWindow(); });
    }
    if (textWindowRefresh) {
        runStep("text window refresh", [&] { windows.refreshTextWindow(target); });
    }
    auto& events = service_.events_;
    using Event::ListenerType;
    if (contentChanged) {
        runStep("content listeners", [&] { events.callListeners<ListenerType::ObjectChanged>(target); });
    }
    if (timelineChanged) {
        runStep("timeline listeners", [&] { events.callListeners<ListenerType::LayersChanged>(); });
    }
    if (sceneChanged) {
        runStep("scene listeners", [&] { events.callListeners<ListenerType::SceneChanged>(sceneId); });
    }
    const auto& current = service_.currentScene_;
    if (focusChanged && current) {
        runStep("focus listeners", [&] {
            // The focus is copied into a local shared_ptr, so the object stays alive even if a
            // listener replaces focusObject.
            const std::shared_ptr<Object> focus = current->editState.focusObject;
            events.callListeners<ListenerType::FocusObject>(focus);
        });
    }
    if (cursorChanged && current) {
        runStep("cursor listeners",
                [&] { events.callListeners<ListenerType::CursorFrame>(current->editState.cursorFrame); });
    }
    scene.reset();
    target.reset();
}

void UpdateSection::beginUndo()
{
    if (!undoGroupOpen_) {
        service_.hooks_.getUndo().beginGroup();
        undoGroupOpen_ = true;
    }
}

ReadSection::ReadSection(EditService& service) : service_(service), lock_(&service.lock_)
{
    lock_->lockShared();
    // Read under the lock: the UI thread swaps the current scene only inside an edit scope.
    scene = service.currentScene_;
}

ReadSection::~ReadSection()
{
    scene.reset();
    lock_->unlockShared();
}

bool ReadSection::editWaiting() const
{
    return lock_->writerWaiting();
}

// Drops the scene before unlocking so no reference is held outside the lock. It waits for the
// queued writers, then relocks and reads currentScene_ again, because an edit may have replaced
// it.
void ReadSection::giveWay()
{
    scene.reset();
    lock_->unlockShared();
    lock_->waitForWaitingWriters();
    lock_->lockShared();
    scene = service_.currentScene_;
}

} // namespace Edit
