#pragma once

#include "edit/FileHistory.h"

#include <exception>
#include <string>

namespace Edit {

class EditService;

// The files kept across sessions: the recent projects, the backups and the resume file. The
// edit service owns it; it loads and saves through the service's project commands. UI thread.
class SessionFiles {
public:
    // Loads both lists; automatic backups save the service's project.
    explicit SessionFiles(EditService& edit);
    // Stops the automatic backups and writes the recent list.
    ~SessionFiles();
    SessionFiles(const SessionFiles&) = delete;
    SessionFiles& operator=(const SessionFiles&) = delete;

    // The start-up listener: the command-line project, else the resume file, then the maxima.
    void startup();
    // Applies "HistoryFileMax" and "AutoBackupFileMax" (0..100), truncates both lists (surplus
    // backups are deleted) and (re)starts the auto-backup timer; also after the backup dialog.
    void applySettings();
    // The exit listener: writes the resume file unless an exception backup was made.
    void saveResume();
    // An exception escaped the message loop: shows it, then saves an exception backup; the resume
    // file goes only once that backup is written.
    void applicationException(const std::exception& exception);
    // A project was loaded from or saved to the path.
    void addProject(const std::wstring& path);

    ProjectHistory& getProjectHistory() { return projectHistory_; }
    BackupHistory& getBackupHistory() { return backupHistory_; }
    static constexpr wchar_t resumePath[] = L"%AppData%\\resume.svp2";

private:
    EditService& edit_;
    ProjectHistory projectHistory_;
    BackupHistory backupHistory_;
    bool exceptionBackupDone_ = false;
};

} // namespace Edit
