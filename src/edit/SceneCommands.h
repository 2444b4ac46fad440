#pragma once

#include <string>

namespace Edit {

class EditService;
class Scene;
struct SceneSettings;

// The scene commands: create, rename, set up, duplicate and delete scenes, and import a legacy
// object file as a scene, each asking its dialog first. Owned by the edit service; UI thread.
class SceneCommands {
public:
    explicit SceneCommands(EditService& edit) : edit_(edit) {}
    SceneCommands(const SceneCommands&) = delete;
    SceneCommands& operator=(const SceneCommands&) = delete;

    void createNewScene();
    bool createScene(const SceneSettings& initial);
    void renameScene(int id);
    void settingScene(int id);
    void duplicateScene(int id);
    void deleteScene(int id);
    // Imports a legacy object file as a new current scene (not undoable). A broken header
    // deletes the scene again; broken objects are left out with one summary message. Without a
    // setting service the old-name tables are empty.
    bool loadSceneFromLroFile(const std::wstring& path);

    // Sizes and rates must stay positive: every time computation divides by them.
    static void applySceneSettings(Scene& scene, const SceneSettings& settings, bool withName);

private:
    EditService& edit_;
};

} // namespace Edit
