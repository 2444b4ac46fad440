/*
 * Records each name under the mutex before logging, so concurrent callers with the same name log
 * it once; the log call itself runs unlocked.
 */
#include "system/WarnOnce.h"

#include "system/Log.h"

#include <algorithm>

namespace System {

bool WarnOnce::warn(const std::string& name)
{
    {
        const std::lock_guard lock(mutex_);
        if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) {
            return false;
        }
        warned_.push_back(name);
    }
    Log::warn(place_, format_, name.c_str());
    return true;
}

} // namespace System
