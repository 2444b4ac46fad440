#pragma once

#include "dialog/DialogTemplate.h"

namespace Dialog {

// The slider drag settings of the object setting window: the reference of the drag amount and
// its sensitivity in percent. UI thread only.
class SliderSettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;

    // Both values change only on OK; the mode is clamped to a choice, the ratio to 1..1000.
    bool show(int& moveMode, int& moveRatio);
};

} // namespace Dialog
