#include "system/Process.h"

#include "system/Exception.h"

#include <windows.h>

#include <exception>

namespace System::Process {

Seam<PriorityLookup>& priorityLookup()
{
    // Without the setting service every priority is left alone.
    static Seam<PriorityLookup> seam(SeamThread::Workers, [](const char*) { return 0; });
    return seam;
}

void SetThreadPriority(const char* key)
{
    try {
        const int priority = priorityLookup().copy()(key);
        if (priority != 0 && !::SetThreadPriority(::GetCurrentThread(), priority)) {
            throw Exception::fromLastError("::SetThreadPriority", "System::Process::SetThreadPriority");
        }
    } catch (const std::exception&) {
        // Logged when it was built; a priority never stops its thread.
    }
}

} // namespace System::Process
