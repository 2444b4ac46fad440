#include "system/Process.h"

#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <windows.h>

#include <exception>

namespace System::Process {

void SetThreadPriority(const char* key)
{
    const Setting::SettingService* settings = Singleton<Setting::SettingService>::instance;
    if (!settings) {
        return;
    }
    try {
        const int priority = settings->system.config.getValue(key).toInt(0);
        if (priority != 0 && !::SetThreadPriority(::GetCurrentThread(), priority)) {
            throw Exception::fromLastError("::SetThreadPriority", "System::Process::SetThreadPriority");
        }
    } catch (const std::exception&) {
        // Logged when it was built; a priority never stops its thread.
    }
}

} // namespace System::Process
