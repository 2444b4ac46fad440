/*
 * Shows the current scene's grid cell size and its extra X and Y guide lists. On confirmation it
 * writes them back to the scene inside an update section and, when a setting service exists, into
 * its defaults. A cancel changes nothing, because no section is opened before the dialog is
 * confirmed.
 */
#include "dialog/GridDialog.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "edit/EditService.h"
#include "edit/FrameRate.h"
#include "edit/Scene.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Dialog {

bool GridDialog::show()
{
    const Edit::Scene& scene = *edit_.getCurrentScene();
    // The integer items limit each cell size to 8 through 10000.
    DialogItemInteger* const widthItem = addItemInteger(L"横幅", scene.editState.gridWidth, 8, 10000);
    DialogItemInteger* const heightItem = addItemInteger(L"縦幅", scene.editState.gridHeight, 8, 10000);
    DialogItemText* const xItem = addItemText(L"任意X軸", Edit::intListToString(scene.editState.gridX));
    DialogItemText* const yItem = addItemText(L"任意Y軸", Edit::intListToString(scene.editState.gridY));
    if (!create(0, nullptr)) {
        return false;
    }
    // Opened only after OK; the section marks the content as changed and refreshes the time
    // window.
    Edit::UpdateSection section = edit_.createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    // Writes go to the section's scene, not to the const reference read before the dialog.
    Edit::Scene& target = section.getScene();
    target.editState.gridX = Edit::stringToIntList(xItem->value);
    target.editState.gridY = Edit::stringToIntList(yItem->value);
    target.editState.gridWidth = widthItem->value;
    target.editState.gridHeight = heightItem->value;
    // Without a setting service only the scene changes.
    if (auto* settings = System::Singleton<Setting::SettingService>::find()) {
        // The lists as they were read, so the defaults hold no text that does not parse.
        settings->gridX = Edit::intListToString(target.editState.gridX);
        settings->gridY = Edit::intListToString(target.editState.gridY);
        settings->gridWidth = target.editState.gridWidth;
        settings->gridHeight = target.editState.gridHeight;
    }
    return true;
}

} // namespace Dialog
