/*
 * Records which thread took a seam away from its default and logs, at most once, an install made
 * from any other thread.
 */
#include "system/Seam.h"

#include "system/Log.h"

#include <windows.h>

namespace System {

void SeamInstaller::note(bool replacingDefault)
{
    const unsigned long current = ::GetCurrentThreadId();
    if (replacingDefault) {
        first_ = current;
        return;
    }
    const unsigned long first = first_;
    // The exchange lets only one caller ever warn, even when threads race, and warned_ is never
    // reset, so a later default replacement cannot rearm it.
    if (first != current && !warned_.exchange(true)) {
        Log::warn("System::Seam::install", "installed from thread %lu, the installed value came from thread %lu",
                  current, first);
    }
}

} // namespace System
