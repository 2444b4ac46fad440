#include "edit/ProjectCommands.h"

#include "edit/EditService.h"

#include "edit/EditText.h"
#include "edit/Scene.h"
#include "edit/SceneCommands.h"
#include "effect/script/CarriedCode.h"
#include "setting/SettingService.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/ScopeExit.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "system/UniqueHandle.h"

#include <shellapi.h>
#include <windows.h>

namespace Edit {

namespace {

bool projectFileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool hasFileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return !path.empty() && (slash == std::wstring::npos || slash + 1 < path.size());
}

bool equalsIgnoreCase(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A load waiting for its trust answer has the loaded project outside the current scene; a second
// load started from behind the question (a file dropped on the preview) would take its place.
bool loadingProject = false;

} // namespace

bool ProjectCommands::confirmDiscardProject()
{
    return !edit_.getHooks().getUndo().isModified() ||
           System::ErrorReport::showConfirm(translateMessage(L"現在の編集データは破棄されますがよろしいですか？"));
}

bool ProjectCommands::createProject()
{
    if (!confirmDiscardProject()) {
        return false;
    }
    SceneSettings settings;
    auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting) {
        settings = {L"",
                    setting->projectWidth,
                    setting->projectHeight,
                    setting->projectVideoRate,
                    setting->projectVideoScale,
                    setting->projectAudioRate};
    }
    if (!edit_.getHooks().getDialogs().showSceneDialog(L"プロジェクトを新規作成", settings, false)) {
        return false;
    }
    edit_.clearProject();
    System::Log::info("Edit::ProjectCommands::createProject", "create project file");
    {
        UpdateSection section = edit_.createUpdateSection();
        section.sceneChanged = true;
        section.sceneId = 0;
        edit_.setCurrentScene(0);
        edit_.logCurrentScene("Edit::ProjectCommands::createProject");
        Scene& scene = *edit_.getCurrentScene();
        SceneCommands::applySceneSettings(scene, settings, false);
        settings = {L"", scene.videoWidth, scene.videoHeight, scene.videoRate, scene.videoScale, scene.audioRate};
    }
    if (setting) {
        setting->projectWidth = settings.width;
        setting->projectHeight = settings.height;
        setting->projectVideoRate = settings.rate;
        setting->projectVideoScale = settings.scale;
        setting->projectAudioRate = settings.audioRate;
    }
    return true;
}

bool ProjectCommands::loadProject(const std::wstring& path, LoadOptions options)
{
    EditHookSet& hooks = edit_.getHooks();
    Project& project = edit_.getProject();
    if (loadingProject) {
        System::Log::warnW("Edit::ProjectCommands::loadProject", L"another project is loading : %s", path.c_str());
        return false;
    }
    loadingProject = true;
    const System::ScopeExit loadEnded([] { loadingProject = false; });
    const std::wstring expanded = System::FileName::makeExpandedPath(path);
    if (!projectFileExists(expanded)) {
        System::ErrorReport::showError(L"%s", translateMessage(L"指定のファイルが存在しません").c_str());
        return false;
    }
    if (options.askDiscard && !confirmDiscardProject()) {
        return false;
    }
    edit_.clearProject();
    System::Log::infoW("Edit::ProjectCommands::loadProject", L"load project file : %s", expanded.c_str());
    hooks.getShell().setProgressText(L"Loading...");
    // The incoming code is not accepted until the user says so, and nothing of the project is
    // current before that: the question's message loop lets the preview render, and a render of
    // the loaded scene would run its scripts.
    Effect::CarriedCode::setAccepted(false);

    bool loaded = true;
    {
        UpdateSection section = edit_.createUpdateSection();
        // The renders see an empty scene meanwhile; the file fills the project's own scene 0.
        edit_.setEmptyCurrentScene();
        try {
            if (project.loadProjectFile(expanded) > 0) {
                hooks.postError(L"一部のオブジェクトの読み込みに失敗しました");
            }
        } catch (const std::exception& e) {
            // The exception was logged when it was made. The path stays empty, so that a later save
            // cannot overwrite the unreadable file with this empty project.
            project.clear();
            loaded = false;
            // The box says why, as the log does: what was expected and where.
            hooks.getShell().postError(translateMessage(L"プロジェクトの読み込みに失敗しました") + L"\n\n" +
                                       System::ansiToWide(e.what()));
        }
    }
    Effect::CarriedCode::setAccepted(!loaded ||
                                     hooks.getCodeTrust().acceptProjectCode(expanded, project.carriesScriptCode()));
    {
        UpdateSection section = edit_.createUpdateSection();
        if (loaded && options.adoptPath) {
            const std::wstring& stored = project.path;
            if (hasFileName(stored) && !equalsIgnoreCase(stored, expanded)) {
                project.updateEffectItemFilePath(expanded, [] {
                    return System::ErrorReport::showConfirm(
                        translateMessage(L"プロジェクトファイルのパスが変更されています。\n\n"
                                         L"以前のプロジェクトパスの配下の指定ファイルが存在しない場合は\n"
                                         L"現在のプロジェクトパスの配下に変更しますか？"));
                });
            }
            project.path = expanded;
        }
        section.sceneChanged = true;
        section.sceneId = project.displaySceneId;
        edit_.setCurrentScene(project.displaySceneId);
        edit_.logCurrentScene("Edit::ProjectCommands::loadProject");
        hooks.getShell().setProgressText(L"");
    }
    // Panels and the main window redraw once the scope has closed: a long load from the command
    // line otherwise leaves the window black until something else repaints it.
    hooks.getShell().repaintWindows();
    if (loaded && hasFileName(project.path)) {
        edit_.getSessionFiles().addProject(project.path);
    }
    return loaded;
}

bool ProjectCommands::saveProject(const std::wstring& path, bool backup)
{
    EditHookSet& hooks = edit_.getHooks();
    Project& project = edit_.getProject();
    const std::wstring expanded = System::FileName::makeExpandedPath(path);
    System::Log::infoW("Edit::ProjectCommands::saveProject", L"save project file : %s", expanded.c_str());
    if (!backup) {
        hooks.getShell().setProgressText(L"Saving...");
    }
    bool saved = false;
    try {
        project.saveProjectFile(expanded);
        saved = true;
    } catch (const std::exception&) {
        hooks.postError(L"プロジェクトの保存に失敗しました");
    }
    if (!backup) {
        // A backup is not a save: the project still differs from its own file.
        if (saved) {
            hooks.getUndo().setModified(false);
        }
        hooks.getShell().setProgressText(L"");
        if (saved && hasFileName(project.path)) {
            edit_.getSessionFiles().addProject(project.path);
        }
        // Saving does not make code the user refused acceptable.
        if (saved && Effect::CarriedCode::isAccepted()) {
            hooks.getCodeTrust().projectSaved(expanded);
        }
    }
    return saved;
}

bool ProjectCommands::saveProjectAs()
{
    Project& project = edit_.getProject();
    const auto chosen = edit_.getHooks().getDialogs().showSaveFileDialog(project.path);
    if (!chosen) {
        return false;
    }
    const std::wstring expanded = System::FileName::makeExpandedPath(*chosen);
    if (expanded == project.path) {
        return saveProject(expanded, false);
    }
    // The file records its own path, so the new one is in place while writing; a failed save
    // gives the old one back, as the project still belongs to its old file.
    const std::wstring previous = project.path;
    const auto setPath = [this, &project](const std::wstring& path) {
        UpdateSection section = edit_.createUpdateSection();
        section.sceneChanged = true;
        section.sceneId = edit_.getCurrentScene()->getId();
        project.path = path;
    };
    setPath(expanded);
    const bool saved = saveProject(expanded, false);
    if (!saved) {
        setPath(previous);
    }
    return saved;
}

bool ProjectCommands::saveCurrentProject()
{
    Project& project = edit_.getProject();
    if (hasFileName(project.path)) {
        return saveProject(project.path, false);
    }
    return saveProjectAs();
}

std::wstring ProjectCommands::processCommandLine(const std::wstring& commandLine)
{
    int count = 0;
    const System::UniqueHandle<LPWSTR*, &::LocalFree> owned(::CommandLineToArgvW(commandLine.c_str(), &count));
    LPWSTR* arguments = owned.get();
    if (!arguments) {
        throw System::Exception::fromLastError("CommandLineToArgvW", "Edit::ProjectCommands::processCommandLine");
    }
    std::wstring found;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments[i];
        if (argument.empty() || argument[0] == L'-' || argument[0] == L'/') {
            continue;
        }
        if (System::FileName::getExtension(System::FileName::makeExpandedPath(argument)) == L"svp2") {
            found = argument;
        }
    }
    return found;
}

} // namespace Edit
