#include "edit/EditService.h"

#include "edit/ProjectConvert.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

#include <exception>

// The edit service's import of legacy object files.
namespace Edit {

bool EditService::loadSceneFromLroFile(const std::wstring& path)
{
    static const System::IniFile noTables;
    const auto* setting = System::Singleton<Setting::SettingService>::instance;
    const ProjectConvert convert(setting ? setting->getEffectConf() : noTables);

    UpdateSection section = createUpdateSection();
    const int id = project_.getFreeSceneId();
    Scene& scene = *project_.getScene(id);
    int failed = 0;
    try {
        failed = convert.loadSceneFromLro(scene, path);
    } catch (const std::exception&) {
        project_.deleteScene(id);
        postError(L"シーンの読み込みに失敗しました");
        return false;
    }
    section.sceneChanged = true;
    section.layersChanged = true;
    section.sceneId = id;
    setCurrentScene(id);
    logCurrentScene("Edit::EditService::updateScene");
    if (failed > 0) {
        postError(L"一部のオブジェクトの読み込みに失敗しました");
    }
    return true;
}

} // namespace Edit
