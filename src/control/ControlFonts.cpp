/*
 * Supplies the text formats the drawn controls use: the resource service's list when one exists,
 * else the list of a created ControlFonts. The default holder reads each font entry from the font
 * settings as it stands. The family-taking holder keeps only the part before the first comma and
 * gives its family to the list.
 */
#include "control/ControlFonts.h"

#include "resource/ResourceService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <map>
#include <string>

namespace Control {

namespace {

const System::IniFile::VALUE& fontValue(const char* key)
{
    return System::Singleton<Setting::SettingService>::get().font.getValue(key);
}

// The size alone, so that a font naming its own family (the log's) also takes the holder's.
const System::IniFile::VALUE& sizeOnly(const char* key)
{
    // One stored value per key, so each returned reference stays valid after later calls.
    static std::map<std::string, System::IniFile::VALUE> values;
    System::IniFile::VALUE& value = values[key];
    value = System::IniFile::VALUE(fontValue(key).split(",").front().text);
    return value;
}

} // namespace

ControlFonts::ControlFonts() : formats_(fontValue, Setting::Metric::DefaultFamily) {}

ControlFonts::ControlFonts(std::wstring family) : formats_(sizeOnly, std::move(family)) {}

Resource::TextFormatList& ControlFonts::get()
{
    if (Resource::ResourceService* resources = System::Singleton<Resource::ResourceService>::find()) {
        return resources->textFormats;
    }
    ControlFonts* fonts = System::Singleton<ControlFonts>::find();
    if (fonts == nullptr) {
        throw System::Exception::fromMessage("Control::ControlFonts::get", "singleton instance not created.");
    }
    return fonts->formats_;
}

} // namespace Control
