#pragma once

#include "event/EventInstance.h"

#include <memory>

namespace Edit {

class EditLock;
class EditService;
class Object;
class Scene;

// The exclusive edit scope: holds the edit lock while the code inside changes the model and
// records what changed; closing it renormalises, commits the undo group, releases the lock and
// then refreshes and notifies in a fixed order. UI thread only; scopes never nest.
class UpdateSection : public Event::EventInstance {
public:
    ~UpdateSection();
    UpdateSection(const UpdateSection&) = delete;
    UpdateSection& operator=(const UpdateSection&) = delete;

    // Opens the undo group of this scope.
    void beginUndo();
    Scene& getScene() const { return *scene; }
    // Items were shown or hidden: the setting window is rebuilt, the time-curve, colour and text
    // windows refreshed.
    void refreshItemWindows()
    {
        settingPanelsRebuild = true;
        timeWindowRefresh = true;
        colorWindowRefresh = true;
        textWindowRefresh = true;
    }

    std::shared_ptr<Scene> scene;
    bool layersChanged = false;
    bool settingPanelsRebuild = false;
    bool settingSectionCountReset = false;
    bool effectStatesChanged = false;
    bool timeWindowRefresh = false;
    bool colorWindowRefresh = false;
    bool textWindowRefresh = false;
    bool contentChanged = false;
    bool timelineChanged = false;
    bool sceneChanged = false;
    bool focusChanged = false;
    bool cursorChanged = false;
    // The object a content or window refresh concerns; empty for the whole scene.
    std::shared_ptr<Object> target;
    // The argument of the scene-changed notification.
    int sceneId = 0;

private:
    friend class EditService;
    explicit UpdateSection(EditService& service);

    EditService& service_;
    bool undoGroupOpen_ = false;
    EditLock* lock_;
};

// The shared scope of a render task: the current scene, read under the shared edit lock. It
// registers no listeners, since the event service belongs to the UI thread.
class ReadSection {
public:
    ~ReadSection();
    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;

    // Whether an edit scope waits for the lock: a long walk stops between objects for it.
    bool editWaiting() const;
    // Lets the waiting edit scopes run, then holds the shared lock again and reads the scene anew.
    // Nothing read before may be used after it.
    void giveWay();

    std::shared_ptr<Scene> scene;

private:
    friend class EditService;
    explicit ReadSection(EditService& service);

    EditService& service_;
    EditLock* lock_;
};

} // namespace Edit
