/*
 * Builds the resource service from the Direct3D service singleton and the style settings' [Font]
 * values. Font values are looked up through a function that reads the settings singleton when
 * called. Only the GDI fonts are made from the "Control" value during construction.
 */
#include "resource/ResourceService.h"

#include "media/Direct3DService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Resource {

namespace {

FontSettings styleFonts()
{
    const Setting::SettingService& settings = System::Singleton<Setting::SettingService>::get();
    // The lambda holds a reference to the settings singleton, so it stays usable only while that
    // singleton lives.
    return {[&settings](const char* key) -> const System::IniFile::VALUE& { return settings.font.getValue(key); },
            Setting::Metric::DefaultFamily};
}

// "size" or "size,family".
GdiFontList makeGdiFonts(const FontSettings& fonts)
{
    // For example, "9,Arial" gives size 9 and family Arial, while "9" gives size 9 with the
    // default family.
    const std::vector<System::IniFile::VALUE> parts = fonts.fontValue("Control").split(",");
    return GdiFontList(parts[0].toFloat(), parts.size() >= 2 ? parts[1].toString() : fonts.defaultFamily);
}

} // namespace

ResourceService::ResourceService() : ResourceService(System::Singleton<Media::Direct3DService>::get(), styleFonts()) {}

// Members are built in their declaration order, not the order of this list. So paths is complete
// before figures and transitions take it.
ResourceService::ResourceService(Media::Direct3DService& service, FontSettings fonts)
    : textFormats(fonts.fontValue, fonts.defaultFamily), samplerStates(*service.device), shaders(service),
      gdiFonts(makeGdiFonts(fonts))
{
}

ResourceService::~ResourceService() = default;

} // namespace Resource
