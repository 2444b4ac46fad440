/*
 * Binds one integer key of the Cache section to megabytes, attaching it to the main settings store
 * only when a settings service exists.
 */
#include "cache/CacheSizeSetting.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Cache {

CacheSizeSetting::CacheSizeSetting(const char* key, int defaultMegabytes)
    : megabytes(defaultMegabytes), parameter_(section_, key, &megabytes)
{
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
}

CacheSizeSetting::~CacheSizeSetting() = default;

} // namespace Cache
