/*
 * Walks the shipped [Color] defaults and checks each key of the loaded style.conf. A key whose
 * value is not a readable colour list is logged, overwritten with its shipped value and recorded
 * in the result.
 */
#include "setting/StyleColorCheck.h"

#include "system/IniFile.h"
#include "system/Log.h"

namespace Setting {

namespace {

// Every piece of the comma-separated list is a colour.
bool isColorList(const System::IniFile::VALUE& value)
{
    // An empty value counts as missing, so an empty key is mended rather than kept.
    if (value.text.empty()) {
        return false;
    }
    try {
        for (const System::IniFile::VALUE& piece : value.split(",")) {
            // toRGBA throws on a piece it cannot read, and the first throw makes the whole list
            // invalid. The converted colour itself is discarded.
            piece.toRGBA();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

namespace {

// Generated from the shipped style.conf's [Color] section at configure time.
constexpr StyleColorDefault shippedStyleColors[] = {
#include "setting/StyleColorDefaults.inc"
};

} // namespace

std::span<const StyleColorDefault> styleColorDefaults()
{
    return shippedStyleColors;
}

std::vector<std::string> mendStyleColors(System::IniFile& styleConf)
{
    std::vector<std::string> mended;
    for (const StyleColorDefault& entry : styleColorDefaults()) {
        System::IniFile::VALUE& value = styleConf.getValue("Color", entry.key);
        if (isColorList(value)) {
            continue;
        }
        System::Log::warn("Setting::mendStyleColors", "style.conf [Color] %s is missing or invalid; using %s",
                          entry.key, entry.value);
        // Written through the reference, so the caller's IniFile holds the default once this
        // returns.
        value.text = entry.value;
        mended.push_back(entry.key);
    }
    return mended;
}

} // namespace Setting
