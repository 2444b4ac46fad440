#pragma once

#include <span>
#include <string>
#include <vector>

namespace System {
class IniFile;
}

namespace Setting {

// A colour key of style.conf [Color] that the windows draw with, and the colour it has when the
// file lacks it (the shipped one).
struct StyleColorDefault {
    const char* key;
    const char* value;
};

std::span<const StyleColorDefault> styleColorDefaults();

// Checked once when the style settings are loaded: a missing or unreadable colour is logged and
// replaced by its default, so that no paint fails on it later. Returns the keys replaced.
std::vector<std::string> mendStyleColors(System::IniFile& styleConf);

} // namespace Setting
