#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace System {

// Logs a warning once per name: a default that stands in for something missing says so the first
// time each of its parts is asked for, not at every call. Any thread.
class WarnOnce {
public:
    // The warning is logged under place; format holds one %s, which the name fills.
    WarnOnce(const char* place, const char* format) : place_(place), format_(format) {}
    WarnOnce(const WarnOnce&) = delete;
    WarnOnce& operator=(const WarnOnce&) = delete;

    // Logs the first time the name comes; true when this call logged.
    bool warn(const std::string& name);

private:
    const char* place_;
    const char* format_;
    std::mutex mutex_;
    std::vector<std::string> warned_;
};

} // namespace System
