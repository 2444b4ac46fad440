/*
 * Binds the "Edit" section to the setting service's main store when that service exists; otherwise
 * no binding is made and the fields keep their defaults.
 */
#include "edit/EditSettings.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Edit {

EditSettings::EditSettings()
{
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
}

EditSettings::~EditSettings() = default;

} // namespace Edit
