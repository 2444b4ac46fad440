#include "edit/EditService.h"

#include "edit/EditText.h"
#include "system/ErrorReport.h"
#include "system/Log.h"

// The scene commands of the edit service: create, rename, set up, duplicate and delete scenes.
namespace Edit {

namespace {

SceneSettings getSettings(const Scene& scene)
{
    return {scene.name, scene.videoWidth, scene.videoHeight, scene.videoRate, scene.videoScale, scene.audioRate};
}

} // namespace

void EditService::applySceneSettings(Scene& scene, const SceneSettings& settings, bool withName)
{
    if (withName) {
        scene.name = settings.name.empty() ? Scene::getDefaultName(scene.getId()) : settings.name;
    }
    const auto positive = [](int value, int fallback) { return value > 0 ? value : fallback; };
    scene.videoWidth = positive(settings.width, scene.videoWidth);
    scene.videoHeight = positive(settings.height, scene.videoHeight);
    scene.videoRate = positive(settings.rate, scene.videoRate);
    scene.videoScale = positive(settings.scale, scene.videoScale);
    scene.audioRate = positive(settings.audioRate, scene.audioRate);
}

void EditService::createNewScene()
{
    SceneSettings settings = getSettings(*currentScene_);
    settings.name = Scene::getDefaultName(project_.getFreeSceneId());
    createScene(settings);
}

bool EditService::createScene(const SceneSettings& initial)
{
    SceneSettings settings = initial;
    if (!dialogs_->showSceneDialog(L"シーンを作成", settings, true)) {
        return false;
    }
    const int id = project_.getFreeSceneId();
    UpdateSection section = createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = id;
    setCurrentScene(id);
    applySceneSettings(*currentScene_, settings, true);
    System::Log::infoW("Edit::EditService::createScene", L"set current scnene (create) [%s](%d)",
                       currentScene_->name.c_str(), id);
    return true;
}

void EditService::renameScene(int id)
{
    const auto scene = project_.findScene(id);
    if (!scene) {
        return;
    }
    std::wstring name = scene->name;
    if (!dialogs_->showInputStringDialog(L"シーン名を変更", name)) {
        return;
    }
    UpdateSection section = createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = project_.displaySceneId;
    scene->name = name.empty() ? Scene::getDefaultName(id) : name;
    System::Log::infoW("Edit::EditService::renameScene", L"update scnene name [%s](%d)", scene->name.c_str(), id);
}

void EditService::settingScene(int id)
{
    const auto scene = project_.findScene(id);
    if (!scene) {
        return;
    }
    SceneSettings settings = getSettings(*scene);
    if (!dialogs_->showSceneDialog(L"シーンの設定", settings, true)) {
        return;
    }
    UpdateSection section = createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = project_.displaySceneId;
    applySceneSettings(*scene, settings, true);
    System::Log::infoW("Edit::EditService::settingScene", L"update scnene setting [%s](%d)", scene->name.c_str(), id);
}

void EditService::duplicateScene(int id)
{
    const auto source = project_.findScene(id);
    if (!source) {
        return;
    }
    std::wstring name;
    if (!dialogs_->showInputStringDialog(L"シーンを複製", name) || name.empty()) {
        return;
    }
    UpdateSection section = createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = project_.displaySceneId;
    const auto& copy = project_.getScene(project_.getFreeSceneId());
    const int after = source->editState.displayOrder + 1;
    for (const auto& [key, scene] : project_.getScenes()) {
        const int order = scene->editState.displayOrder;
        if (scene != copy && order >= after && order < copy->editState.displayOrder) {
            ++scene->editState.displayOrder;
        }
    }
    copy->editState.displayOrder = after;
    copy->name = name;
    copy->copyFrom(*source);
    System::Log::infoW("Edit::EditService::duplicateScene", L"duplicate scnene [%s]", name.c_str());
}

void EditService::deleteScene(int id)
{
    const auto scene = project_.findScene(id);
    if (id == 0 || !scene) {
        return;
    }
    const bool current = id == project_.displaySceneId;
    // Deleting a scene cannot be undone: ask whenever the scene to go holds objects.
    if (scene->getLastFrame() > 0 && !System::ErrorReport::showConfirm(translateMessage(
                                         current ? L"現在のシーンを削除しますか？" : L"シーンを削除しますか？"))) {
        return;
    }
    System::Log::info("Edit::EditService::deleteScene", "delete scnene (%d)", id);
    UpdateSection section = createUpdateSection();
    section.sceneChanged = true;
    if (current) {
        section.sceneId = 0;
        setCurrentScene(0);
        logCurrentScene("Edit::EditService::deleteScene");
    } else {
        section.sceneId = project_.displaySceneId;
    }
    project_.deleteScene(id);
}

} // namespace Edit
