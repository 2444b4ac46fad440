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

    bool loaded = false;
    int failed = 0;
    {
        UpdateSection section = createUpdateSection();
        const int id = project_.getFreeSceneId();
        Scene& scene = *project_.getScene(id);
        try {
            failed = convert.loadSceneFromLro(scene, path);
            loaded = true;
        } catch (const std::exception&) {
            project_.deleteScene(id);
        }
        if (loaded) {
            section.sceneChanged = true;
            section.layersChanged = true;
            section.sceneId = id;
            setCurrentScene(id);
            logCurrentScene("Edit::EditService::updateScene");
        }
    }
    repaintWindows();
    if (!loaded) {
        postError(L"シーンの読み込みに失敗しました");
    } else if (failed > 0) {
        postError(L"一部のオブジェクトの読み込みに失敗しました");
    }
    return loaded;
}

} // namespace Edit
