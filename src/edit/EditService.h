#pragma once

#include "edit/EditAnchorDocument.h"
#include "edit/EditHookSet.h"
#include "edit/EditLock.h"
#include "edit/EditSettings.h"
#include "edit/ObjectList.h"
#include "edit/Project.h"
#include "edit/ProjectCommands.h"
#include "edit/SceneCommands.h"
#include "edit/SceneFocus.h"
#include "edit/SessionFiles.h"
#include "edit/UpdateSection.h"
#include "event/EventInstance.h"

#include <memory>
#include <string>

namespace Edit {

// Owns the open project and its current scene and serialises access to them through the edit
// lock (exclusive for the UI thread's edit scopes, shared for render tasks). The jobs done on the
// project are the parts it owns and hands out: the hooks from above, the settings, the focus, the
// scene and project commands, the session files and the anchors' document. Built and used on the
// UI thread; createReadSection from any thread.
class EditService : public Event::EventInstance {
public:
    // Uses the process's event service; binds its settings to the setting service when it exists.
    EditService();
    explicit EditService(Event::EventService& events);
    ~EditService();

    Project& getProject() { return project_; }
    Event::EventService& getEvents() { return events_; }
    // The object clipboard; emptied with the project.
    ObjectList& getClipboard() { return clipboard_; }
    const std::shared_ptr<Scene>& getCurrentScene() const { return currentScene_; }

    // Stops playback first: its render tasks hold the lock shared.
    UpdateSection createUpdateSection();
    ReadSection createReadSection();
    // The lock the two scopes take.
    EditLock& getLock() { return lock_; }

    // Inside a scope that sets scene changed.
    void setCurrentScene(int id);
    void updateScene(int id);
    // An empty scene outside the project becomes current: the renders see it while a file fills
    // the project. Inside a scope.
    void setEmptyCurrentScene();
    // Empties the project, the clipboard and the modified flag; scene 0 becomes current.
    void clearProject();
    void logCurrentScene(const char* place) const;
    std::wstring getLayerName(int index) const;
    std::wstring getSceneName(int id) const;

    EditHookSet& getHooks() { return hooks_; }
    SceneFocus& getFocus() { return focus_; }
    SceneCommands& getSceneCommands() { return sceneCommands_; }
    ProjectCommands& getProjectCommands() { return projectCommands_; }
    SessionFiles& getSessionFiles() { return sessionFiles_; }
    EditAnchorDocument& getAnchorDocument() { return anchorDocument_; }

    EditSettings settings;

private:
    friend class UpdateSection;
    friend class ReadSection;

    Event::EventService& events_;
    EditHookSet hooks_;
    Project project_;
    ObjectList clipboard_;
    std::shared_ptr<Scene> currentScene_;
    SceneFocus focus_{*this};
    SceneCommands sceneCommands_{*this};
    ProjectCommands projectCommands_{*this};
    // After the project: automatic backups save it.
    SessionFiles sessionFiles_{*this};
    EditAnchorDocument anchorDocument_{*this};
    EditLock lock_;
};

} // namespace Edit
