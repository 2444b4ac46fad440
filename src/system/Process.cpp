#include "system/Process.h"

#include "system/Exception.h"

#include <windows.h>

#include <exception>

namespace System::Process {

namespace {

std::function<int(const char* key)> priorityLookup;

} // namespace

void setPriorityLookup(std::function<int(const char* key)> lookup)
{
    priorityLookup = std::move(lookup);
}

void SetThreadPriority(const char* key)
{
    if (!priorityLookup) {
        return;
    }
    try {
        const int priority = priorityLookup(key);
        if (priority != 0 && !::SetThreadPriority(::GetCurrentThread(), priority)) {
            throw Exception::fromLastError("::SetThreadPriority", "System::Process::SetThreadPriority");
        }
    } catch (const std::exception&) {
        // Logged when it was built; a priority never stops its thread.
    }
}

} // namespace System::Process
