/*
 * Installs a log sink that lasts as long as the LogCapture and appends each formatted line under a
 * mutex. lines copies the list out, and of filters that copy by level name.
 */
#pragma once

#include "system/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace Support {

// Collects every log line, from any thread, as "TYPE|place|message" while it lives.
class LogCapture {
public:
    LogCapture() = default;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

    void clear()
    {
        const std::lock_guard lock(mutex_);
        lines_.clear();
    }

    // The lines of one level, without the level: "place|message".
    std::vector<std::string> of(const std::string& typeName) const
    {
        std::vector<std::string> result;
        for (const std::string& line : lines()) {
            // rfind at position 0 is a prefix test, and the '|' makes the level match whole:
            // "ERROR" turns "ERROR|io|x" into "io|x", while "WARN" does not match "WARNING|…".
            if (line.rfind(typeName + "|", 0) == 0) {
                result.push_back(line.substr(typeName.size() + 1));
            }
        }
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Members are destroyed in reverse order, so installed_ goes away before the mutex and the
    // list that its callback uses.
    const System::SeamInstall<System::Log::Sink> installed_{
        System::Log::sink(), [this](const System::Log::Type& type, const char* place, const char* message) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(std::string(type.name) + "|" + place + "|" + message);
        }};
};

} // namespace Support
