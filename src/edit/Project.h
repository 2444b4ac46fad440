#pragma once

#include "edit/Scene.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Edit {

// The open project: its scenes by id, the current scene's id and the file it belongs to. Owned
// by the edit service; written on the UI thread inside edit scopes.
class Project {
public:
    struct IdHash {
        size_t operator()(int id) const;
    };
    using SceneTable = std::unordered_map<int, std::shared_ptr<Scene>, IdHash>;

    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // The scene, created on demand behind the others in display order.
    const std::shared_ptr<Scene>& getScene(int id);
    std::shared_ptr<Scene> findScene(int id) const;
    // The smallest id >= 1 not in use.
    int getFreeSceneId() const;
    // Sorted by display order.
    std::vector<std::shared_ptr<Scene>> getSceneList() const;
    // Never the root scene or the display scene; the objects are detached first.
    void deleteScene(int id);
    // No scenes, display scene 0, no path.
    void clear();

    // Writes the whole project; replaces the file only once it is complete. Throws on failure.
    void saveProjectFile(const std::wstring& path) const;
    // Reads a project file into this (cleared) project. A broken header or scene throws; broken
    // objects and layers are skipped and counted in the result.
    int loadProjectFile(const std::wstring& path);
    // Points file paths that are missing under the folder the project was saved in at the same
    // place under the folder it was opened from. `confirm` is asked once, before the first change.
    void updateEffectItemFilePath(const std::wstring& newProjectPath, const std::function<bool()>& confirm);
    // Whether a script effect of an object holds Lua code of its own (Effect::ScriptEffect::carriesCode).
    bool carriesScriptCode() const;

    const SceneTable& getScenes() const { return scenes_; }

    // Expanded; empty for an unsaved project.
    std::wstring path;
    int displaySceneId = 0;

private:
    SceneTable scenes_;
};

// The scenes of the list for which the predicate holds, in list order.
std::vector<std::shared_ptr<Scene>>
filterSceneList(const std::vector<std::shared_ptr<Scene>>& list,
                const std::function<bool(const std::shared_ptr<Scene>&)>& predicate);

} // namespace Edit
