/*
 * Ties the recent-project list, the backup list and the resume file to the edit service's
 * lifetime. The constructor loads both lists and gives the backup list a save function that writes
 * the project through the service. startup loads a project and calls applySettings, which starts
 * the backup timer with the configured maxima. On exit saveResume stops the backups and writes the
 * resume file, unless applicationException has already made an exception backup, after which the
 * resume file may have been deleted.
 */
#include "edit/SessionFiles.h"

#include "edit/EditService.h"
#include "system/ErrorReport.h"
#include "system/FileName.h"
#include "system/Log.h"

#include <algorithm>

namespace Edit {

namespace {

// A directory of that name does not count, so only a file makes this true.
bool fileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

SessionFiles::SessionFiles(EditService& edit) : edit_(edit)
{
    projectHistory_.load();
    backupHistory_.load();
    backupHistory_.setSaveFunction(
        [this](const std::wstring& path) { return edit_.getProjectCommands().saveProject(path, true); });
}

SessionFiles::~SessionFiles()
{
    backupHistory_.stopAutoBackup();
    projectHistory_.save();
}

void SessionFiles::addProject(const std::wstring& path)
{
    projectHistory_.addFile(path);
    edit_.getHooks().getShell().addProjectHistory(path);
}

void SessionFiles::startup()
{
    const std::wstring commandLine = edit_.getHooks().getShell().getCommandLine();
    const std::wstring project = ProjectCommands::processCommandLine(commandLine);
    if (!project.empty()) {
        edit_.getProjectCommands().loadProject(project);
    } else if (edit_.settings.editResume != 0) {
        const std::wstring resume = System::FileName::makeExpandedPath(resumePath);
        // Not adopting the path keeps the one stored in the file, so File>Save goes to the
        // project's own file.
        if (fileExists(resume)) {
            edit_.getProjectCommands().loadProject(resume, {.adoptPath = false});
        }
    } else {
        // With no project to load, the scene-changed listeners still receive the current display
        // scene.
        edit_.getEvents().callListeners<Event::ListenerType::SceneChanged>(edit_.getProject().displaySceneId);
    }
    applySettings();
}

void SessionFiles::applySettings()
{
    const EditSettings& settings = edit_.settings;
    // Out-of-range settings are clamped before truncation: a maximum of 250 becomes 100, and a
    // negative one becomes 0.
    projectHistory_.setMaximum(std::clamp(settings.historyFileMax, 0, 100));
    backupHistory_.setMaximum(std::clamp(settings.autoBackupFileMax, 0, 100));
    projectHistory_.truncate();
    backupHistory_.truncate();
    backupHistory_.startAutoBackup(settings.autoBackup, settings.autoBackupInterval, settings.autoBackupFileMax);
}

void SessionFiles::saveResume()
{
    backupHistory_.stopAutoBackup();
    if (edit_.settings.editResume != 0 && !exceptionBackupDone_) {
        edit_.getProjectCommands().saveProject(resumePath, false);
    }
}

void SessionFiles::applicationException(const std::exception& exception)
{
    exceptionBackupDone_ = true;
    backupHistory_.stopAutoBackup();
    System::ErrorReport::showClosingException(exception);
    const std::wstring path = backupHistory_.makeBackupPath(BackupHistory::exceptionBackupName);
    System::Log::infoW("Edit::SessionFiles::applicationException", L"exception backup : %s", path.c_str());
    // The resume file may be the only other copy of the work: it goes only once the backup is
    // on disk.
    if (edit_.getProjectCommands().saveProject(path, true) && fileExists(path)) {
        ::DeleteFileW(System::FileName::makeExpandedPath(resumePath).c_str());
    }
}

} // namespace Edit
