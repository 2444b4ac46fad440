/*
 * Runs the log service: construction binds the Logger settings to the main store and installs
 * write as the log sink. write formats each line once and sends it to the debugger, the view lines
 * and the file, each by its own level threshold, where 0 turns that output off. The file is opened
 * on the first line that qualifies, and each opening prunes older log files.
 */
#include "system/Logger.h"

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/LogFilePruning.h"

#include <cstring>
#include <exception>

namespace System {

namespace {

IniFile& getInstalledStore()
{
    IniFile* store = Logger::mainStore().get();
    if (!store) {
        throw Exception::fromMessage("System::Logger::Logger", "setting service not created.");
    }
    return *store;
}

} // namespace

Seam<IniFile*>& Logger::mainStore()
{
    // No store is no logger: building one without it throws.
    static Seam<IniFile*> seam(SeamThread::Ui, nullptr);
    return seam;
}

Logger::Logger() : Logger(getInstalledStore()) {}

Logger::Logger(IniFile& mainStore)
    : binding_(section_, mainStore),
      sinkInstall_(Log::sink(), [this](const Log::Type& type, const char* place, const char* message) {
          write(type, place, message);
      })
{
}

Logger::~Logger() = default;

void Logger::write(const Log::Type& type, const char* place, const char* message)
{
    // A line logged while this thread is already writing (the error of a failing file open) is
    // dropped rather than re-entering.
    const DWORD thread = ::GetCurrentThreadId();
    // This is checked before taking the lock because std::mutex cannot be locked twice by one
    // thread, so a nested call on the same thread would otherwise block on it.
    if (writerThread_.load(std::memory_order_relaxed) == thread) {
        return;
    }
    const std::lock_guard lock(mutex_);
    writerThread_.store(thread, std::memory_order_relaxed);

    char line[Log::lineBufferSize];
    Log::formatLine(line, type.name, place, message);
    if (debuggerLogLevel > 0 && type.level >= debuggerLogLevel) {
        ::OutputDebugStringA(line);
    }
    try {
        if (viewLogLevel > 0 && type.level >= viewLogLevel) {
            addViewLines(type, line);
        }
        if (fileLogLevel > 0 && type.level >= fileLogLevel) {
            if (!file_.isOpen()) {
                // If open throws, fileName_ and pruning are skipped and the catch below drops the
                // line.
                openFile();
            }
            file_.write(line, static_cast<uint32_t>(std::strlen(line)));
        }
    } catch (const std::exception&) {
        // The line is lost for the file; the next qualifying line tries to open it again.
    }
    writerThread_.store(0, std::memory_order_relaxed);
}

void Logger::addViewLines(const Log::Type& type, const char* line)
{
    const char* run = line;
    // Lines are split at CR and LF and empty runs are skipped, so the newline that formatLine
    // appends never shows as an empty line.
    while (*run) {
        const size_t length = std::strcspn(run, "\r\n");
        if (length > 0) {
            viewLines_.push_front({&type, std::string(run, length)});
            changeCount_.fetch_add(1, std::memory_order_relaxed);
        }
        run += length;
        if (*run) {
            ++run;
        }
    }
    // The newest lines sit at the front, so the oldest are the ones dropped; a negative
    // maxViewLine empties the list.
    while (viewLines_.size() > static_cast<size_t>(std::max(maxViewLine, 0))) {
        viewLines_.pop_back();
    }
}

void Logger::openFile()
{
    const std::wstring path = FileName::makeTimeStampFileName(L"%Log%\\", L"sorvel2", L"log");
    file_.open(path, File::Mode::writeShareRead);
    // The bare name is kept so that pruning passes over the file just opened.
    fileName_ = path.substr(path.find_last_of(L'\\') + 1);
    deleteOldFiles();
}

void Logger::deleteOldFiles()
{
    std::vector<std::wstring> names;
    for (const File::FileInfo& info : File::getFileList(L"%Log%\\*.log")) {
        names.push_back(info.name);
    }
    const std::wstring folder = FileName::makeExpandedPath(L"%Log%");
    for (const std::wstring& name : LogFilePruning::selectFilesToDelete(names, maxFileNum, fileName_)) {
        ::DeleteFileW((folder + L"\\" + name).c_str()); // failures are ignored
    }
}

} // namespace System
