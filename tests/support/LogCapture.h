#pragma once

#include "system/Log.h"

#include <string>
#include <vector>

namespace TestSupport {

// Captures every log line as "TYPE|place|message" while it exists.
class LogCapture {
public:
    LogCapture() {
        System::Log::setCallback(
            [this](const System::Log::Type& type, const char* place, const char* message) {
                lines.push_back(std::string(type.name) + "|" + place + "|" + message);
            });
    }
    ~LogCapture() { System::Log::resetCallback(); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
};

} // namespace TestSupport
