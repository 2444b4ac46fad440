#pragma once

#include "resource/TextFormat.h"
#include "system/IniFile.h"

#include <array>
#include <functional>
#include <string>

namespace Resource {

// The ten text formats of the interface, each made on first use from the style settings [Font]
// ("size" or "size,family"). UI thread.
class TextFormatList {
public:
    enum Index {
        Control,
        ControlSmall,
        EditControl,
        LayerObject,
        PreviewTime,
        TimeGauge,
        LevelMeter,
        Footer,
        TextEdit,
        Log
    };
    // The [Font] value of a key; a missing or malformed one throws at the format's first use.
    using FontValue = std::function<const System::IniFile::VALUE&(const char* key)>;

    TextFormatList(FontValue fontValue, std::wstring defaultFamily);
    // The generators point back at the list.
    TextFormatList(const TextFormatList&) = delete;
    TextFormatList& operator=(const TextFormatList&) = delete;

    TextFormat& operator[](size_t index) { return formats[index]; }

private:
    IDWriteTextFormat* fromSetting(const char* key);

    FontValue fontValue;
    std::wstring defaultFamily;
    std::array<TextFormat, 10> formats;
};

} // namespace Resource
