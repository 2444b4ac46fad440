#pragma once

#include "sync/Timer.h"
#include "system/Log.h"
#include "window/WindowControlRenderTarget.h"

#include <string>
#include <vector>

namespace System {
class Logger;
}
namespace Sync {
class WaitHandleRegistry;
}

namespace Component {

class LogComponent;

// A log line as shown and copied: generated lambda names in places ("<lambda_1a2b>::operator ()")
// become "<lambda>", then the ANSI text is widened (empty when it cannot be).
std::wstring makeLogDisplayText(const std::string& line);

// The rows of the logger's view lines, newest at the bottom, each in the colour of its level.
// While it is on screen a 200 ms timer of the UI loop looks at the logger's change counter and,
// when lines arrived and nothing plays, scrolls the log window to the newest lines. UI thread only.
class LogViewControl : public Window::WindowControlRenderTarget {
public:
    LogViewControl(Window::WindowControlContainer& container, LogComponent& owner, System::Logger& logger,
                   Sync::WaitHandleRegistry& loop);

    void procPaint() override;
    void procMove() override;

    // One tick of the timer.
    void onTimer();
    // Copies the rows in view from the logger, newest first.
    void syncLines();
    bool isActive() const { return active_; }

    // The index of the top row, counted from the oldest kept line; negative with fewer lines
    // than rows.
    int firstLine = 0;
    int visibleCount = 1;
    // The logger's line count at the last refresh.
    int total = 0;
    int lineHeight;

    static constexpr uint32_t refreshInterval = 200;

private:
    struct CachedLine {
        const System::Log::Type* type;
        std::string text;
    };

    LogComponent& owner_;
    System::Logger& logger_;
    int seenCounter_ = 0;
    bool active_ = false;
    std::vector<CachedLine> cache_;
    Sync::Timer timer_;
};

} // namespace Component
