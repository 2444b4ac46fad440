/*
 * Runs the scene commands through the edit service. Each one shows its dialog first and returns
 * untouched on a cancel or an unknown id. It then opens an update section, marks a scene change
 * and the scene to show, and only after that changes the project. applySceneSettings is where
 * dialog values reach a scene, keeping the name non-empty and every size and rate positive.
 */
#include "edit/SceneCommands.h"

#include "edit/EditService.h"

#include "edit/EditText.h"
#include "system/ErrorReport.h"
#include "system/Log.h"

namespace Edit {

namespace {

SceneSettings getSettings(const Scene& scene)
{
    // Brace-initialised, so the values must follow the order of SceneSettings' members.
    return {scene.name, scene.videoWidth, scene.videoHeight, scene.videoRate, scene.videoScale, scene.audioRate};
}

} // namespace

void SceneCommands::applySceneSettings(Scene& scene, const SceneSettings& settings, bool withName)
{
    if (withName) {
        // An empty name falls back to the default, e.g. the translated "Scene" and "4" for scene
        // 4.
        scene.name = settings.name.empty() ? Scene::getDefaultName(scene.getId()) : settings.name;
    }
    // A non-positive value keeps the scene's present one: a rate of 0 leaves 30 as it was.
    const auto positive = [](int value, int fallback) { return value > 0 ? value : fallback; };
    scene.videoWidth = positive(settings.width, scene.videoWidth);
    scene.videoHeight = positive(settings.height, scene.videoHeight);
    scene.videoRate = positive(settings.rate, scene.videoRate);
    scene.videoScale = positive(settings.scale, scene.videoScale);
    scene.audioRate = positive(settings.audioRate, scene.audioRate);
}

void SceneCommands::createNewScene()
{
    // A new scene starts from the current scene's format, with the default name for the free id it
    // is about to get.
    SceneSettings settings = getSettings(*edit_.getCurrentScene());
    settings.name = Scene::getDefaultName(edit_.getProject().getFreeSceneId());
    createScene(settings);
}

bool SceneCommands::createScene(const SceneSettings& initial)
{
    SceneSettings settings = initial;
    if (!edit_.getHooks().getDialogs().showSceneDialog(L"シーンを作成", settings, true)) {
        return false;
    }
    const int id = edit_.getProject().getFreeSceneId();
    UpdateSection section = edit_.createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = id;
    // getCurrentScene is dereferenced right after, so switching to the free id must leave a scene
    // there. The section is already open, so the switch and the settings fall inside it.
    edit_.setCurrentScene(id);
    applySceneSettings(*edit_.getCurrentScene(), settings, true);
    System::Log::infoW("Edit::SceneCommands::createScene", L"set current scnene (create) [%s](%d)",
                       edit_.getCurrentScene()->name.c_str(), id);
    return true;
}

void SceneCommands::renameScene(int id)
{
    Project& project = edit_.getProject();
    const auto scene = project.findScene(id);
    if (!scene) {
        return;
    }
    std::wstring name = scene->name;
    if (!edit_.getHooks().getDialogs().showInputStringDialog(L"シーン名を変更", name)) {
        return;
    }
    UpdateSection section = edit_.createUpdateSection();
    section.sceneChanged = true;
    // The section keeps the displayed scene, which need not be the renamed one.
    section.sceneId = project.displaySceneId;
    scene->name = name.empty() ? Scene::getDefaultName(id) : name;
    System::Log::infoW("Edit::SceneCommands::renameScene", L"update scnene name [%s](%d)", scene->name.c_str(), id);
}

void SceneCommands::settingScene(int id)
{
    Project& project = edit_.getProject();
    const auto scene = project.findScene(id);
    if (!scene) {
        return;
    }
    SceneSettings settings = getSettings(*scene);
    if (!edit_.getHooks().getDialogs().showSceneDialog(L"シーンの設定", settings, true)) {
        return;
    }
    UpdateSection section = edit_.createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = project.displaySceneId;
    applySceneSettings(*scene, settings, true);
    System::Log::infoW("Edit::SceneCommands::settingScene", L"update scnene setting [%s](%d)", scene->name.c_str(), id);
}

void SceneCommands::duplicateScene(int id)
{
    Project& project = edit_.getProject();
    const auto source = project.findScene(id);
    if (!source) {
        return;
    }
    std::wstring name;
    // A cancel or an empty name stops the duplicate. Unlike rename, no default name is filled in.
    if (!edit_.getHooks().getDialogs().showInputStringDialog(L"シーンを複製", name) || name.empty()) {
        return;
    }
    UpdateSection section = edit_.createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = project.displaySceneId;
    const auto& copy = project.getScene(project.getFreeSceneId());
    // Makes room right after the source: scenes from there up to the copy's own order move down by
    // one. Example: with the source at 2 and the copy at 5, orders 3 and 4 become 4 and 5, and the
    // copy takes 3.
    const int after = source->editState.displayOrder + 1;
    for (const auto& [key, scene] : project.getScenes()) {
        const int order = scene->editState.displayOrder;
        if (scene != copy && order >= after && order < copy->editState.displayOrder) {
            ++scene->editState.displayOrder;
        }
    }
    copy->editState.displayOrder = after;
    copy->name = name;
    // copyFrom keeps the display order set just above, so the reorder must come first.
    copy->copyFrom(*source);
    System::Log::infoW("Edit::SceneCommands::duplicateScene", L"duplicate scnene [%s]", name.c_str());
}

void SceneCommands::deleteScene(int id)
{
    Project& project = edit_.getProject();
    const auto scene = project.findScene(id);
    if (id == 0 || !scene) {
        return;
    }
    // Taken before any switch below changes the displayed scene id.
    const bool current = id == project.displaySceneId;
    // Deleting a scene cannot be undone: ask whenever the scene to go holds objects.
    if (scene->getLastFrame() > 0 && !System::ErrorReport::showConfirm(translateMessage(
                                         current ? L"現在のシーンを削除しますか？" : L"シーンを削除しますか？"))) {
        return;
    }
    System::Log::info("Edit::SceneCommands::deleteScene", "delete scnene (%d)", id);
    UpdateSection section = edit_.createUpdateSection();
    section.sceneChanged = true;
    // Deleting the displayed scene first switches to the root scene, so the scene removed is never
    // the current one.
    if (current) {
        section.sceneId = 0;
        edit_.setCurrentScene(0);
        edit_.logCurrentScene("Edit::SceneCommands::deleteScene");
    } else {
        section.sceneId = project.displaySceneId;
    }
    // Removed only after the section is set up and any switch is done.
    project.deleteScene(id);
}

} // namespace Edit
