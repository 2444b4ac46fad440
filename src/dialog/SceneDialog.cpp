/*
 * Shows one dialog with a field for each non-null pointer among name, size, frame rate and audio
 * rate, and on confirm writes each field back through its pointer.
 */
#include "dialog/SceneDialog.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "edit/FrameRate.h"
#include "system/Text.h"

#include <cwchar>
#include <memory>

namespace Dialog {

bool SceneDialog::show(std::wstring* name, int* width, int* height, std::pair<int, int>* rate, int* audioRate)
{
    DialogItemText* const nameItem = name ? addItemTextName(*name, true) : nullptr;
    // The size field needs both width and height; if either is null it does not appear.
    DialogItemImageSize* const sizeItem =
        width && height ? addItem(std::make_unique<DialogItemImageSize>(L"解像度", *width, *height)) : nullptr;
    // The rate pair is shown as one decimal, from frameRateToDouble.
    const double shownRate = rate ? Edit::frameRateToDouble(rate->first, rate->second) : 0.0;
    DialogItemNumber* const rateItem = rate ? addItemNumber(L"フレームレート", shownRate, 0.001, 1000.0) : nullptr;
    // The audio rate is limited to 1 to 3072000.
    DialogItemInteger* const audioItem =
        audioRate ? addItemInteger(L"サンプリングレート", *audioRate, 1, 3072000) : nullptr;
    if (!create(0, nullptr)) {
        return false;
    }
    if (nameItem) {
        *name = nameItem->value;
    }
    if (sizeItem) {
        *width = sizeItem->imageWidth;
        *height = sizeItem->imageHeight;
    }
    // The field shows the rate rounded to six places: a rate confirmed as shown keeps its exact
    // pair instead of becoming the rounded decimal's.
    const double unchanged = std::wcstod(System::toNumberString(shownRate).c_str(), nullptr);
    // The value is compared with the parsed shown text, not with shownRate, because an untouched
    // field confirms that parsed text. Only an edited value becomes a new pair through
    // doubleToFrameRate.
    if (rateItem && rateItem->value != unchanged) {
        *rate = Edit::doubleToFrameRate(rateItem->value);
    }
    if (audioItem) {
        *audioRate = audioItem->value;
    }
    return true;
}

} // namespace Dialog
