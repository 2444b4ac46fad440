#include "edit/EditService.h"

#include "edit/EditText.h"
#include "edit/Scene.h"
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

// The project commands of the edit service: new, open, save, save as and the command line.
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

bool EditService::confirmDiscardProject()
{
    return !undo_->isModified() ||
           System::ErrorReport::showConfirm(translateMessage(L"現在の編集データは破棄されますがよろしいですか？"));
}

void EditService::clearProject()
{
    UpdateSection section = createUpdateSection();
    undo_->setModified(false);
    clipboard_.clear();
    currentScene_.reset();
    project_.clear();
    Effect::CarriedCode::setAccepted(true);
    section.sceneChanged = true;
    section.sceneId = 0;
    setCurrentScene(0);
    logCurrentScene("Edit::EditService::clearProject");
}

bool EditService::createProject()
{
    if (!confirmDiscardProject()) {
        return false;
    }
    SceneSettings settings;
    auto* setting = System::Singleton<Setting::SettingService>::instance;
    if (setting) {
        settings = {L"",
                    setting->projectWidth,
                    setting->projectHeight,
                    setting->projectVideoRate,
                    setting->projectVideoScale,
                    setting->projectAudioRate};
    }
    if (!dialogs_->showSceneDialog(L"プロジェクトを新規作成", settings, false)) {
        return false;
    }
    clearProject();
    System::Log::info("Edit::EditService::createProject", "create project file");
    {
        UpdateSection section = createUpdateSection();
        section.sceneChanged = true;
        section.sceneId = 0;
        setCurrentScene(0);
        logCurrentScene("Edit::EditService::createProject");
        Scene& scene = *currentScene_;
        applySceneSettings(scene, settings, false);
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

bool EditService::loadProject(const std::wstring& path, LoadOptions options)
{
    if (loadingProject) {
        System::Log::warnW("Edit::EditService::loadProject", L"another project is loading : %s", path.c_str());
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
    clearProject();
    System::Log::infoW("Edit::EditService::loadProject", L"load project file : %s", expanded.c_str());
    setProgressText(L"Loading...");
    // The incoming code is not accepted until the user says so, and nothing of the project is
    // current before that: the question's message loop lets the preview render, and a render of
    // the loaded scene would run its scripts.
    Effect::CarriedCode::setAccepted(false);

    bool loaded = true;
    {
        UpdateSection section = createUpdateSection();
        // The renders see an empty scene meanwhile; the file fills the project's own scene 0.
        currentScene_ = std::make_shared<Scene>(0, 0);
        try {
            if (project_.loadProjectFile(expanded) > 0) {
                postError(L"一部のオブジェクトの読み込みに失敗しました");
            }
        } catch (const std::exception& e) {
            // The exception was logged when it was made. The path stays empty, so that a later save
            // cannot overwrite the unreadable file with this empty project.
            project_.clear();
            loaded = false;
            // The box says why, as the log does: what was expected and where.
            shell_->postError(translateMessage(L"プロジェクトの読み込みに失敗しました") + L"\n\n" +
                              System::ansiToWide(e.what()));
        }
    }
    Effect::CarriedCode::setAccepted(!loaded || trust_->acceptProjectCode(expanded, project_.carriesScriptCode()));
    {
        UpdateSection section = createUpdateSection();
        if (loaded && options.adoptPath) {
            const std::wstring& stored = project_.path;
            if (hasFileName(stored) && !equalsIgnoreCase(stored, expanded)) {
                project_.updateEffectItemFilePath(expanded, [] {
                    return System::ErrorReport::showConfirm(
                        translateMessage(L"プロジェクトファイルのパスが変更されています。\n\n"
                                         L"以前のプロジェクトパスの配下の指定ファイルが存在しない場合は\n"
                                         L"現在のプロジェクトパスの配下に変更しますか？"));
                });
            }
            project_.path = expanded;
        }
        section.sceneChanged = true;
        section.sceneId = project_.displaySceneId;
        setCurrentScene(project_.displaySceneId);
        logCurrentScene("Edit::EditService::loadProject");
        setProgressText(L"");
    }
    // Panels and the main window redraw once the scope has closed: a long load from the command
    // line otherwise leaves the window black until something else repaints it.
    repaintWindows();
    if (loaded && hasFileName(project_.path)) {
        addProjectHistory(project_.path);
    }
    return loaded;
}

bool EditService::saveProject(const std::wstring& path, bool backup)
{
    const std::wstring expanded = System::FileName::makeExpandedPath(path);
    System::Log::infoW("Edit::EditService::saveProject", L"save project file : %s", expanded.c_str());
    if (!backup) {
        setProgressText(L"Saving...");
    }
    bool saved = false;
    try {
        project_.saveProjectFile(expanded);
        saved = true;
    } catch (const std::exception&) {
        postError(L"プロジェクトの保存に失敗しました");
    }
    if (!backup) {
        // A backup is not a save: the project still differs from its own file.
        if (saved) {
            undo_->setModified(false);
        }
        setProgressText(L"");
        if (saved && hasFileName(project_.path)) {
            addProjectHistory(project_.path);
        }
        // Saving does not make code the user refused acceptable.
        if (saved && Effect::CarriedCode::isAccepted()) {
            trust_->projectSaved(expanded);
        }
    }
    return saved;
}

bool EditService::saveProjectAs()
{
    const auto chosen = dialogs_->showSaveFileDialog(project_.path);
    if (!chosen) {
        return false;
    }
    const std::wstring expanded = System::FileName::makeExpandedPath(*chosen);
    if (expanded == project_.path) {
        return saveProject(expanded, false);
    }
    // The file records its own path, so the new one is in place while writing; a failed save
    // gives the old one back, as the project still belongs to its old file.
    const std::wstring previous = project_.path;
    const auto setPath = [this](const std::wstring& path) {
        UpdateSection section = createUpdateSection();
        section.sceneChanged = true;
        section.sceneId = currentScene_->getId();
        project_.path = path;
    };
    setPath(expanded);
    const bool saved = saveProject(expanded, false);
    if (!saved) {
        setPath(previous);
    }
    return saved;
}

bool EditService::saveCurrentProject()
{
    if (hasFileName(project_.path)) {
        return saveProject(project_.path, false);
    }
    return saveProjectAs();
}

std::wstring EditService::processCommandLine(const std::wstring& commandLine)
{
    int count = 0;
    const System::UniqueHandle<LPWSTR*, &::LocalFree> owned(::CommandLineToArgvW(commandLine.c_str(), &count));
    LPWSTR* arguments = owned.get();
    if (!arguments) {
        throw System::Exception::fromLastError("CommandLineToArgvW", "Edit::EditService::processCommandLine");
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

bool EditService::loadCommandLineProject()
{
    const std::wstring commandLine = shell_->getCommandLine();
    const std::wstring path = processCommandLine(commandLine);
    return !path.empty() && loadProject(path);
}

} // namespace Edit
