/*
 * Builds the three items in the constructor: tempo (1 to 1000), beats per bar (0 to 100) and
 * offset (−3600 to 3600 seconds).
 */
#include "dialog/GridTempDialog.h"

#include "dialog/DialogItemNumber.h"

namespace Dialog {

GridTempDialog::GridTempDialog(double beatsPerMinute, int beatsPerBar, double offsetSeconds)
    : DialogTemplate(L"グリッド(BPM)の設定"), tempo(addItemNumber(L"テンポ", beatsPerMinute, 1.0, 1000.0)),
      beats(addItemInteger(L"拍子", beatsPerBar, 0, 100)),
      offset(addItemNumber(L"基準時間", offsetSeconds, -3600.0, 3600.0))
{
}

} // namespace Dialog
