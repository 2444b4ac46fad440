#include "edit/EditService.h"

#include "system/ErrorReport.h"
#include "system/FileName.h"
#include "system/Log.h"

#include <algorithm>

// The edit service's side of histories, backups and resume.
namespace Edit {

namespace {

bool fileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void EditService::addProjectHistory(const std::wstring& path)
{
    projectHistory_.addFile(path);
    shell_->addProjectHistory(path);
}

void EditService::startup()
{
    const std::wstring commandLine = shell_->getCommandLine();
    const std::wstring project = processCommandLine(commandLine);
    if (!project.empty()) {
        loadProject(project, false, true);
    } else if (settings.editResume != 0) {
        const std::wstring resume = System::FileName::makeExpandedPath(resumePath);
        // Not adopting the path keeps the one stored in the file, so File>Save goes to the
        // project's own file.
        if (fileExists(resume)) {
            loadProject(resume, false, false);
        }
    } else {
        events_.callListeners<Event::ListenerType::SceneChanged>(project_.displaySceneId);
    }
    applyHistorySettings();
}

void EditService::applyHistorySettings()
{
    projectHistory_.setMaximum(std::clamp(settings.historyFileMax, 0, 100));
    backupHistory_.setMaximum(std::clamp(settings.autoBackupFileMax, 0, 100));
    projectHistory_.truncate();
    backupHistory_.truncate();
    backupHistory_.startAutoBackup(settings.autoBackup, settings.autoBackupInterval, settings.autoBackupFileMax);
}

void EditService::saveResumeProject()
{
    backupHistory_.stopAutoBackup();
    if (settings.editResume != 0 && !exceptionBackupDone_) {
        saveProject(resumePath, false);
    }
}

void EditService::applicationException(const std::exception& exception)
{
    exceptionBackupDone_ = true;
    backupHistory_.stopAutoBackup();
    System::ErrorReport::showClosingException(exception);
    const std::wstring path = backupHistory_.makeBackupPath(BackupHistory::exceptionBackupName);
    System::Log::infoW("Edit::EditService::applicationException", L"exception backup : %s", path.c_str());
    // The resume file may be the only other copy of the work: it goes only once the backup is
    // on disk.
    if (saveProject(path, true) && fileExists(path)) {
        ::DeleteFileW(System::FileName::makeExpandedPath(resumePath).c_str());
    }
}

} // namespace Edit
