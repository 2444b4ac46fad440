#pragma once

#include "system/Timer.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace Edit {

// A list of file paths, newest first, with a maximum length. UI thread.
class FileHistory {
public:
    FileHistory() = default;
    virtual ~FileHistory() = default;
    FileHistory(const FileHistory&) = delete;
    FileHistory& operator=(const FileHistory&) = delete;

    virtual void load() {}
    virtual void save() {}

    // Ignored without a file-name part; an entry already present moves to the front.
    void addFile(const std::wstring& path);
    // Drops entries from the back (calling removeFile) until the maximum holds.
    void truncate();
    // "" when out of range.
    std::wstring getFile(int n) const;
    const std::vector<std::wstring>& getFileList() const { return entries_; }

    void setMaximum(int maximum) { maximum_ = maximum; }
    int getMaximum() const { return maximum_; }

protected:
    virtual void removeFile(const std::wstring&) {}

    std::vector<std::wstring> entries_;

private:
    int maximum_ = 100;
};

// The recent projects, kept in "%AppData%\history.ini".
class ProjectHistory : public FileHistory {
public:
    explicit ProjectHistory(std::wstring path = L"%AppData%\\history.ini") : path_(std::move(path)) {}

    // A missing or unreadable file leaves the list empty.
    void load() override;
    // Keys renumbered from "1"; failures are logged and swallowed.
    void save() override;

private:
    std::wstring path_;
};

// The backups in "%Backup%", newest first. Only files named by this program ("AutoBackup_..." and
// "ExceptionBackup_...") are listed and pruned, so that a user's own files in the folder are never
// deleted; they are ordered by the time stamp in their names, which the two prefixes share.
class BackupHistory : public FileHistory {
public:
    // Writes the project to the path; true on success.
    using SaveFunction = std::function<bool(const std::wstring& path)>;
    using Clock = std::function<SYSTEMTIME()>;

    static constexpr wchar_t autoBackupName[] = L"AutoBackup";
    static constexpr wchar_t exceptionBackupName[] = L"ExceptionBackup";

    explicit BackupHistory(std::wstring folder = L"%Backup%\\");

    void load() override;

    void setSaveFunction(SaveFunction save) { save_ = std::move(save); }
    // Local time by default; tests pass their own.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // 60000 by default: the interval setting counts minutes.
    void setMillisecondsPerMinute(UINT milliseconds) { millisecondsPerMinute_ = milliseconds; }

    // Starts (or re-arms) the timer when enabled with interval and maximum > 0, else stops it.
    void startAutoBackup(int enabled, int interval, int fileMax);
    void stopAutoBackup() { timer_.clear(); }
    bool isAutoBackupRunning() const { return timer_.isRunning(); }

    // The timer's work: saves a new automatic backup and enters it only once it was written.
    void autoBackupProject();
    // folder + base + "_YYYY-MM-DD_hh-mm-ss-mmm.svp2" at the clock's time, expanded.
    std::wstring makeBackupPath(const wchar_t* baseName) const;

    static bool isBackupFileName(const std::wstring& name);

protected:
    void removeFile(const std::wstring& path) override;

private:
    std::wstring folder_;
    SaveFunction save_;
    Clock clock_;
    UINT millisecondsPerMinute_ = 60000;
    System::Timer timer_;
};

} // namespace Edit
