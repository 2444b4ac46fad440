/*
 * Edits the two slider values through references and writes them only when the dialog is
 * confirmed.
 */
#include "dialog/SliderSettingDialog.h"

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"

#include <algorithm>

namespace Dialog {

bool SliderSettingDialog::show(int& moveMode, int& moveRatio)
{
    // Clamping keeps the preselection valid; for example, a stored mode of 5 shows choice 2, and a
    // ratio of 0 shows 1.
    DialogItemListBox* const mode = addItemListBox(L"スライダーの移動量の基準", std::clamp(moveMode, 0, 2));
    for (const wchar_t* choice : {L"固定の移動量", L"数値の範囲とスクリーンの幅", L"数値の範囲とスライダーの幅"}) {
        mode->addString(choice);
    }
    DialogItemInteger* const ratio =
        addItemInteger(L"スライダーの移動量の感度", std::clamp(moveRatio, 1, 1000), 1, 1000);
    if (!create(0, nullptr)) {
        return false;
    }
    moveMode = mode->selectedIndex;
    moveRatio = ratio->value;
    return true;
}

} // namespace Dialog
