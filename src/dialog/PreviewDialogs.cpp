/*
 * Implements two small setting dialogs. GridCameraDialog writes the current scene's grid spacing
 * and range inside an edit update section and copies them to the settings service.
 * LevelMeterDialog writes its two thresholds back through the caller's references.
 */
#include "dialog/PreviewDialogs.h"

#include "dialog/DialogItemNumber.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Dialog {

bool GridCameraDialog::show()
{
    const Edit::Scene& scene = *edit_.getCurrentScene();
    DialogItemNumber* const step = addItemNumberFloat(L"表示間隔", scene.editState.gridStep, 1, 10000);
    DialogItemNumber* const range = addItemNumberFloat(L"表示範囲", scene.editState.gridRange, 10, 100000);
    if (!create(0, nullptr)) {
        return false;
    }
    // The scene is changed through the section's own scene, not the const reference read above.
    // The flags mark the content and the time window for refresh.
    Edit::UpdateSection section = edit_.createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    Edit::Scene& target = section.getScene();
    target.editState.gridStep = static_cast<float>(step->value);
    target.editState.gridRange = static_cast<float>(range->value);
    // Without the settings service only the scene changes.
    if (auto* settings = System::Singleton<Setting::SettingService>::find()) {
        settings->gridStep = target.editState.gridStep;
        settings->gridRange = target.editState.gridRange;
    }
    return true;
}

bool LevelMeterDialog::show()
{
    DialogItemInteger* const red = addItemInteger(L"音量レベル(赤)のしきい値 [dB]", red_, -60, 0);
    DialogItemInteger* const yellow = addItemInteger(L"音量レベル(黄)のしきい値 [dB]", yellow_, -60, 0);
    if (!create(0, nullptr)) {
        return false;
    }
    // The caller's integers change only on confirm.
    red_ = red->value;
    yellow_ = yellow->value;
    return true;
}

} // namespace Dialog
