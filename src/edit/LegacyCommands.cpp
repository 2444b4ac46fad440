/*
 * Imports a legacy object file into a new scene inside one update section. The converter uses the
 * effect configuration from the setting service, or an empty table when no service is found. If
 * the conversion throws, the new scene is deleted and nothing is marked changed. After the section
 * closes the windows repaint, and a full or partial failure is reported.
 */
#include "edit/SceneCommands.h"

#include "edit/EditService.h"

#include "edit/ProjectConvert.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

#include <exception>

// The import of legacy object files.
namespace Edit {

bool SceneCommands::loadSceneFromLroFile(const std::wstring& path)
{
    // The table used when no setting service is registered.
    static const System::IniFile noTables;
    const auto* setting = System::Singleton<Setting::SettingService>::find();
    const ProjectConvert convert(setting ? setting->getEffectConf() : noTables);

    bool loaded = false;
    // The number of objects the conversion could not load. A nonzero count only adds the
    // partial-failure message; the scene is still kept.
    int failed = 0;
    {
        UpdateSection section = edit_.createUpdateSection();
        const int id = edit_.getProject().getFreeSceneId();
        Scene& scene = *edit_.getProject().getScene(id);
        try {
            failed = convert.loadSceneFromLro(scene, path);
            loaded = true;
        } catch (const std::exception&) {
            // Removes the half-filled scene so that a failed import leaves no scene behind.
            edit_.getProject().deleteScene(id);
        }
        if (loaded) {
            section.sceneChanged = true;
            section.layersChanged = true;
            section.sceneId = id;
            edit_.setCurrentScene(id);
            edit_.logCurrentScene("Edit::SceneCommands::updateScene");
        }
    }
    // Runs after the block above, so the update section has already closed.
    edit_.getHooks().getShell().repaintWindows();
    if (!loaded) {
        edit_.getHooks().postError(L"シーンの読み込みに失敗しました");
    } else if (failed > 0) {
        edit_.getHooks().postError(L"一部のオブジェクトの読み込みに失敗しました");
    }
    return loaded;
}

} // namespace Edit
