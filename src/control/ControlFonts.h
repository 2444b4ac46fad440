#pragma once

#include "resource/TextFormatList.h"

namespace Control {

// The text formats the drawn controls use, from style.conf [Font]; built at start-up after the
// setting and Direct2D services. UI thread.
class ControlFonts {
public:
    ControlFonts();
    // Every font of the style settings in this family (tests under Wine, which lacks the default).
    explicit ControlFonts(std::wstring family);
    ControlFonts(const ControlFonts&) = delete;
    ControlFonts& operator=(const ControlFonts&) = delete;

    // The running instance's list.
    static Resource::TextFormatList& get();

private:
    Resource::TextFormatList formats_;
};

} // namespace Control
