#pragma once

#include "dialog/DialogTemplate.h"

namespace Edit {
class EditService;
}

namespace Dialog {

// The camera control's grid: its spacing and reach in the current scene, which also become the
// defaults of new projects. UI thread only.
class GridCameraDialog : public DialogTemplate {
public:
    explicit GridCameraDialog(Edit::EditService& edit) : DialogTemplate(L"グリッド(カメラ制御)の設定"), edit_(edit) {}

    // True when confirmed: the scene changed inside an edit scope and the defaults followed.
    bool show();

private:
    Edit::EditService& edit_;
};

// The level meter's two thresholds in dB, -60 to 0. UI thread only.
class LevelMeterDialog : public DialogTemplate {
public:
    LevelMeterDialog(int& thresholdRed, int& thresholdYellow)
        : DialogTemplate(L"音量レベルメーターの設定"), red_(thresholdRed), yellow_(thresholdYellow)
    {
    }

    // True when confirmed and both values were stored.
    bool show();

private:
    int& red_;
    int& yellow_;
};

} // namespace Dialog
