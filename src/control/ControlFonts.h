#pragma once

#include "resource/TextFormatList.h"

namespace Control {

// The text formats the drawn controls use: the drawing-resource service's once start-up built
// it, else a list of this holder's own from style.conf [Font] (controls outside the program, as
// in tests). UI thread.
class ControlFonts {
public:
    ControlFonts();
    // Every font of the style settings in this family (tests under Wine, which lacks the default).
    explicit ControlFonts(std::wstring family);
    ControlFonts(const ControlFonts&) = delete;
    ControlFonts& operator=(const ControlFonts&) = delete;

    // The drawing-resource service's list, else the running holder's.
    static Resource::TextFormatList& get();

private:
    Resource::TextFormatList formats_;
};

} // namespace Control
