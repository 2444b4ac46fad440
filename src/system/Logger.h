#pragma once

#include "system/Config.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Seam.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

namespace System {

// The log service: while it lives it is the log sink and fans every line out to the log
// window's lines in memory, a log file per run in %Log% and the debugger, each with its own
// threshold. Any thread may log; one mutex serialises the writers and the log window's reads.
class Logger {
public:
    struct ViewLine {
        const Log::Type* type;
        std::string text;
    };

    // Binds its section to the main store the setting service installed; throws without one.
    Logger();
    explicit Logger(IniFile& mainStore);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    ~Logger();

    // The setting service installs its main store when it is built, and the default (none) when it
    // goes.
    static Seam<IniFile*>& mainStore();

    void write(const Log::Type& type, const char* place, const char* message);

    // The log window reads the lines (index 0 = newest) and clears them under this lock, and
    // polls the change counter without it.
    std::mutex& getMutex() { return mutex_; }
    const std::deque<ViewLine>& getViewLines() const { return viewLines_; }
    void clearViewLines() { viewLines_.clear(); }
    int getChangeCount() const { return changeCount_.load(std::memory_order_relaxed); }

    // The log settings dialog changes these directly; they apply from the next line.
    int maxViewLine = 200;
    int maxFileNum = 5;
    int viewLogLevel = 2;
    int fileLogLevel = 4;
    int debuggerLogLevel = 0;

private:
    void addViewLines(const Log::Type& type, const char* line);
    void openFile();
    void deleteOldFiles();

    Config::Section section_{"Logger"};
    Config::Int maxViewLineParameter_{section_, "MaxViewLine", &maxViewLine};
    Config::Int maxFileNumParameter_{section_, "MaxFileNum", &maxFileNum};
    Config::Int viewLogLevelParameter_{section_, "ViewLogLevel", &viewLogLevel};
    Config::Int fileLogLevelParameter_{section_, "FileLogLevel", &fileLogLevel};
    Config::Int debuggerLogLevelParameter_{section_, "DebuggerLogLevel", &debuggerLogLevel};
    Config::Binding binding_;
    File file_;
    std::wstring fileName_;
    std::deque<ViewLine> viewLines_;
    std::mutex mutex_;
    std::atomic<int> changeCount_{1};
    std::atomic<DWORD> writerThread_{0};
    // Last: the sink goes back before anything it writes to.
    SeamInstall<Log::Sink> sinkInstall_;
};

} // namespace System
