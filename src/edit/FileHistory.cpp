/*
 * Keeps lists of recent file paths, newest first, trimmed to a maximum. Each entry dropped by the
 * trim is passed to the virtual removeFile hook. ProjectHistory stores its list in the "project"
 * section of an ini file, keyed "1" upward. BackupHistory rebuilds its list from the backup files
 * found in its folder and deletes backup files once they are trimmed away. On a timer it writes
 * new automatic backups through a save callback, naming each by the clock's time. Since addFile
 * always ends in truncate, a new backup that pushes the list past its maximum deletes the oldest
 * one from disk.
 */
#include "edit/FileHistory.h"

#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <utility>

namespace Edit {

namespace {

std::wstring fileNameOf(const std::wstring& path)
{
    // Only backslashes separate folders here. "C:\\a\\b.svp2" gives "b.svp2", while a path ending
    // in a backslash gives "", which addFile rejects.
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// "YYYY-MM-DD_hh-mm-ss-mmm.svp2": digits where the stamp has them, its separators elsewhere.
bool isTimeStampName(std::wstring_view text)
{
    constexpr std::wstring_view shape = L"0000-00-00_00-00-00-000.svp2";
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = shape[i] == L'0';
        // Digit places take any digit. Separators and the extension are compared after lowering,
        // so ".SVP2" matches, but a letter in a digit place fails.
        if (digit ? !std::iswdigit(text[i]) : std::towlower(text[i]) != shape[i]) {
            return false;
        }
    }
    return true;
}

// The stamp part of one of our backup names; it sorts in time order as text.
std::wstring timeStampOf(const std::wstring& name)
{
    // Neither prefix contains '_', so the first '_' ends the prefix and both kinds compare by
    // stamp alone. The zero-padded fields make text order equal time order.
    return name.substr(name.find(L'_') + 1);
}

SYSTEMTIME localTime()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return now;
}

} // namespace

void FileHistory::addFile(const std::wstring& path)
{
    if (fileNameOf(path).empty()) {
        return;
    }
    // Removing before inserting keeps each path at most once. The comparison is exact text, so
    // paths differing only in case stay separate entries.
    std::erase(entries_, path);
    entries_.insert(entries_.begin(), path);
    truncate();
}

void FileHistory::truncate()
{
    // A negative maximum counts as 0, which empties the list. The path is moved out before
    // pop_back, so removeFile gets a value that no longer lives in the vector.
    while (static_cast<int>(entries_.size()) > std::max(maximum_, 0)) {
        const std::wstring last = std::move(entries_.back());
        entries_.pop_back();
        // In BackupHistory this deletes the file from disk; the base hook does nothing.
        removeFile(last);
    }
}

std::wstring FileHistory::getFile(int n) const
{
    return n >= 0 && n < static_cast<int>(entries_.size()) ? entries_[n] : std::wstring();
}

void ProjectHistory::load()
{
    // Cleared first, so every early return or failure below leaves an empty list rather than the
    // previous one.
    entries_.clear();
    try {
        System::IniFile file;
        file.loadFile(path_);
        const auto section = file.getSection("project");
        if (!section.exists()) {
            return;
        }
        // Only keys "1" to "100" are read. Missing keys are skipped, so entries close up, and keys
        // above 100 are ignored.
        for (int key = 1; key <= 100; ++key) {
            if (const auto* value = section.getValues().find(std::to_string(key))) {
                entries_.push_back(value->toString());
            }
        }
    } catch (const std::exception&) {
        // The reason was logged where it was thrown; an unreadable history only starts empty.
        entries_.clear();
    }
}

void ProjectHistory::save()
{
    try {
        System::IniFile::Save file(System::FileName::makeExpandedPath(path_));
        file.writeSection("project");
        for (size_t i = 0; i < entries_.size(); ++i) {
            // Key i + 1 holds entries_[i], so "1" is the newest path and a later load restores the
            // same order.
            file.writeValue(std::to_string(i + 1), entries_[i]);
        }
        file.commit();
    } catch (const std::exception&) {
        System::Log::warn("Edit::ProjectHistory::save", "failed to save the file history.");
    }
}

BackupHistory::BackupHistory(std::wstring folder) : folder_(std::move(folder)), clock_(localTime) {}

bool BackupHistory::isBackupFileName(const std::wstring& name)
{
    for (const std::wstring_view base : {std::wstring_view(autoBackupName), std::wstring_view(exceptionBackupName)}) {
        // A name must be exactly a base, then '_', then a full stamp. "AutoBackupX_..." fails on
        // the '_' check. Neither base starts the other, so at most one base can match.
        if (name.size() > base.size() && name.starts_with(base) && name[base.size()] == L'_') {
            return isTimeStampName(std::wstring_view(name).substr(base.size() + 1));
        }
    }
    return false;
}

void BackupHistory::load()
{
    entries_.clear();
    try {
        const std::wstring folder = System::FileName::makeExpandedPath(folder_);
        std::vector<std::wstring> names;
        // folder_ must end with a separator, as the default does, both for this pattern and for
        // the paths built below.
        for (const auto& info : System::File::getFileList(folder + L"*.svp2")) {
            if (isBackupFileName(info.name)) {
                names.push_back(info.name);
            }
        }
        // Descending stamps put the newest first. The stable sort keeps listing order for equal
        // stamps, such as an automatic and an exception backup made in the same millisecond.
        std::stable_sort(names.begin(), names.end(),
                         [](const std::wstring& a, const std::wstring& b) { return timeStampOf(a) > timeStampOf(b); });
        for (const auto& name : names) {
            entries_.push_back(folder + name);
        }
    } catch (const std::exception&) {
        entries_.clear();
    }
}

void BackupHistory::removeFile(const std::wstring& path)
{
    if (!isBackupFileName(fileNameOf(path))) {
        return;
    }
    // A file that is already gone is not worth a warning.
    if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        System::Log::warnW("Edit::BackupHistory::removeFile", L"failed to delete backup : %s", path.c_str());
    }
}

std::wstring BackupHistory::makeBackupPath(const wchar_t* baseName) const
{
    const SYSTEMTIME now = clock_();
    std::wstring path = folder_;
    // At 09:05:03.007 with base "AutoBackup", the name ends
    // "AutoBackup_YYYY-MM-DD_09-05-03-007.svp2". The padding is what lets timeStampOf order names
    // as text.
    path += System::formatWideString(L"%s_%04d-%02d-%02d_%02d-%02d-%02d-%03d.svp2", baseName, now.wYear, now.wMonth,
                                     now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return System::FileName::makeExpandedPath(path);
}

void BackupHistory::startAutoBackup(int enabled, int interval, int fileMax)
{
    if (enabled == 0 || interval <= 0 || fileMax <= 0) {
        timer_.clear();
        return;
    }
    // The product is taken in 64 bits so large intervals cannot overflow int, then capped at the
    // Windows timer limit. For example, 5 minutes gives 5 × 60000 = 300000 ms.
    const UINT period = static_cast<UINT>(
        std::min<long long>(static_cast<long long>(interval) * millisecondsPerMinute_, USER_TIMER_MAXIMUM));
    // The callback captures this, so the timer must stop before the history is destroyed. Setting
    // it again re-arms it with the new period.
    timer_.set(period, [this] { autoBackupProject(); });
}

void BackupHistory::autoBackupProject()
{
    const std::wstring path = makeBackupPath(autoBackupName);
    System::Log::infoW("Edit::BackupHistory::autoBackupProject", L"auto backup : %s", path.c_str());
    // Entered only once written, so that a failed backup never pushes out a good one.
    if (save_ && save_(path)) {
        // addFile runs truncate, which deletes the oldest backup once the count passes the
        // maximum.
        addFile(path);
    }
}

} // namespace Edit
