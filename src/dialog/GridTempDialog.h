#pragma once

#include "dialog/DialogTemplate.h"

namespace Dialog {

class DialogItemInteger;
class DialogItemNumber;

// The timeline's tempo grid: beats per minute, beats per bar and the offset in seconds. The
// caller reads the items after OK. UI thread only.
class GridTempDialog : public DialogTemplate {
public:
    GridTempDialog(double beatsPerMinute, int beatsPerBar, double offsetSeconds);

    DialogItemNumber* tempo;
    DialogItemInteger* beats;
    DialogItemNumber* offset;
};

} // namespace Dialog
