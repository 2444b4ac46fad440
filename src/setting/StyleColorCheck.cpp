#include "setting/StyleColorCheck.h"

#include "system/IniFile.h"
#include "system/Log.h"

namespace Setting {

namespace {

// Every piece of the comma-separated list is a colour.
bool isColorList(const System::IniFile::VALUE& value)
{
    if (value.text.empty()) {
        return false;
    }
    try {
        for (const System::IniFile::VALUE& piece : value.split(",")) {
            piece.toRGBA();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const std::array<StyleColorDefault, 72> styleColorDefaults{{
    {"Background", "202020"},
    {"WindowBorder", "3c3c3c"},
    {"WindowSeparator", "101010"},
    {"Grouping", "4a5a78"},
    {"GroupingHover", "5a6e94"},
    {"GroupingSelect", "7088b8"},
    {"Border", "5a5a5a"},
    {"BorderFocus", "e0a030"},
    {"BorderSelect", "ffffff"},
    {"Footer", "2a2a2a"},
    {"FooterProgress", "2a2a2a,3a78c8"},
    {"TitleHeader", "303030"},
    {"Text", "e8e8e8"},
    {"TextDisable", "808080"},
    {"TextSelect", "ffffff"},
    {"ButtonBody", "3a3a3a"},
    {"ButtonBodyHover", "4a4a4a"},
    {"ButtonBodyPress", "2a2a2a"},
    {"ButtonBodyDisable", "303030"},
    {"ButtonBodySelect", "3a6ea8"},
    {"SliderCursor", "c8c8c8"},
    {"TrackBarRange", "3a78c8"},
    {"ZoomGauge", "5a8ad0"},
    {"ZoomGaugeHover", "7aa8f0"},
    {"ZoomGaugeOff", "404040"},
    {"ZoomGaugeOffHover", "505050"},
    {"Layer", "262626"},
    {"LayerHeader", "2e2e2e"},
    {"LayerHover", "2c2c2c"},
    {"LayerDisable", "1a1a1a"},
    {"LayerRange", "3a4a60"},
    {"LayerRangeFrame", "6a8ab0"},
    {"ObjectVideo", "4a6fa5,2f4a75"},
    {"ObjectVideoSelect", "7ea4dc"},
    {"ObjectVideoFilter", "6a9a5a,456e38"},
    {"ObjectVideoFilterSelect", "98cc88"},
    {"ObjectAudio", "a5604a,75402f"},
    {"ObjectAudioSelect", "dc8e7e"},
    {"ObjectAudioFilter", "a58a4a,755f2f"},
    {"ObjectAudioFilterSelect", "dcc07e"},
    {"ObjectControl", "7a5aa5,543a78"},
    {"ObjectControlSelect", "b090dc"},
    {"ClippingObject", "e0e0e0"},
    {"ClippingObjectMask", "ff00ff80"},
    {"ObjectHover", "ffffff40"},
    {"ObjectSection", "ffffff60"},
    {"ObjectWaveform", "c0e0ff,80a0c0"},
    {"FrameRangeSelect", "3a78c860"},
    {"FrameRangeOutside", "00000060"},
    {"FrameCursor", "ff4040"},
    {"FrameCursorWide", "ff404060"},
    {"PlayerCursor", "40c0ff"},
    {"GuideLine", "80808080"},
    {"GridLine", "ffffff30"},
    {"Anchor", "ffffff"},
    {"AnchorLine", "c0c0c0"},
    {"AnchorIn", "40a0ff"},
    {"AnchorOut", "ff8040"},
    {"AnchorSelect", "ffe040"},
    {"AnchorHover", "80ff80"},
    {"AnchorEdge", "000000"},
    {"HandleX", "ff4040"},
    {"HandleY", "40ff40"},
    {"HandleZ", "4080ff"},
    {"HandleXHover", "ff9090"},
    {"HandleYHover", "90ff90"},
    {"HandleZHover", "90b0ff"},
    {"OutsideDisplay", "101010"},
    {"LevelMeterRed", "ff3030,501010"},
    {"LevelMeterYellow", "ffd030,504010"},
    {"LevelMeterGreen", "30e050,104818"},
    {"CenterGroup", "ffc040"},
}};

std::vector<std::string> mendStyleColors(System::IniFile& styleConf)
{
    std::vector<std::string> mended;
    for (const StyleColorDefault& entry : styleColorDefaults) {
        System::IniFile::VALUE& value = styleConf.getValue("Color", entry.key);
        if (isColorList(value)) {
            continue;
        }
        System::Log::warn("Setting::mendStyleColors", "style.conf [Color] %s is missing or invalid; using %s",
                          entry.key, entry.value);
        value.text = entry.value;
        mended.push_back(entry.key);
    }
    return mended;
}

} // namespace Setting
