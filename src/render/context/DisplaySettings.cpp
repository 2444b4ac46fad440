/*
 * Binds the preview's display switches to the main settings store at construction.
 */
#include "render/context/DisplaySettings.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Render {

DisplaySettings::DisplaySettings()
{
    // Without a setting service the fields keep their defaults.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
}

DisplaySettings::~DisplaySettings() = default;

} // namespace Render
