#pragma once

#include <string>

namespace Edit {

class EditService;

// How a project file is opened.
struct LoadOptions {
    // Asks first whether the unsaved project may go; a refusal keeps it.
    bool askDiscard = false;
    // The project takes the file's path; a backup or the resume file keeps the one stored in it.
    bool adoptPath = true;
};

// The project's file: new, open, save, save as and the project the command line names. Owned by
// the edit service; UI thread.
class ProjectCommands {
public:
    explicit ProjectCommands(EditService& edit) : edit_(edit) {}
    ProjectCommands(const ProjectCommands&) = delete;
    ProjectCommands& operator=(const ProjectCommands&) = delete;

    bool confirmDiscardProject();
    bool createProject();
    // False when the file is missing, the user keeps the current project, or the read failed;
    // a failed read leaves an empty project without a path.
    bool loadProject(const std::wstring& path, LoadOptions options = {});
    // The real result. Backups leave the modified flag and the history alone.
    bool saveProject(const std::wstring& path, bool backup);
    bool saveProjectAs();
    bool saveCurrentProject();
    // The last argument that is not an option and names a "*.svp2" file, as written; "" if none.
    static std::wstring processCommandLine(const std::wstring& commandLine);

private:
    EditService& edit_;
};

} // namespace Edit
