#pragma once

#include "anchor/AnchorDocument.h"
#include "edit/EditHooks.h"
#include "edit/EditLock.h"
#include "edit/ObjectList.h"
#include "edit/Project.h"
#include "edit/SessionFiles.h"
#include "edit/UpdateSection.h"
#include "event/EventInstance.h"
#include "system/Config.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <string>

namespace Edit {

// How a project file is opened.
struct LoadOptions {
    // Asks first whether the unsaved project may go; a refusal keeps it.
    bool askDiscard = false;
    // The project takes the file's path; a backup or the resume file keeps the one stored in it.
    bool adoptPath = true;
};

// Owns the open project and the current scene, serialises access to them through the edit lock
// (exclusive for the UI thread's edit scopes, shared for render tasks) and runs the project and
// scene commands. Built and used on the UI thread; createReadSection from any thread.
class EditService : public Event::EventInstance, public Anchor::AnchorDocument {
public:
    // The "Edit" section of the main settings.
    struct Settings {
        int editResume = 0;
        int autoBackup = 1;
        int autoBackupInterval = 5;
        int autoBackupFileMax = 10;
        int historyFileMax = 10;
        int layerObjectMoveSnap = 1;
        int anchorObjectMoveSnap = 1;
        int singleClickFocusLayerObject = 1;
        int singleClickFocusAnchorObject = 0;
        int clickLayerObjectSelectGroup = 1;
        int clickAnchorObjectSelectGroup = 1;
        int displayObjectMovePoint = 1;
        int displayObjectCenterAnchor = 0;
        int mouseHoverHideOtherAnchor = 0;
        int addSectionSplitByCursorFrame = 0;
        int fixedMovieTimeRange = 0;
        int moveFrameSelectRangeMode = 1;
        int moveFrameFollowFocusObject = 0;
        std::wstring customMoveFrameA = L"5f";
        std::wstring customMoveFrameB = L"1";
        std::wstring customMoveFrameC = L"30";
        std::wstring customMoveFrameD = L"60";
        std::wstring outputCompleteSoundFile;
        int altLeftClickToRightClick = 0;
    };

    // Uses the process's event service; binds its settings to the setting service when it exists.
    EditService();
    explicit EditService(Event::EventService& events);
    ~EditService();

    // The seams to the layers above (EditHooks.h). Null restores the default; each returns the
    // object it replaces.
    std::unique_ptr<EditDialogs> setDialogs(std::unique_ptr<EditDialogs> dialogs)
    {
        return replace(dialogs_, std::move(dialogs));
    }
    std::unique_ptr<SettingWindows> setSettingWindows(std::unique_ptr<SettingWindows> windows)
    {
        return replace(settingWindows_, std::move(windows));
    }
    std::unique_ptr<InputState> setInputState(std::unique_ptr<InputState> input)
    {
        return replace(input_, std::move(input));
    }
    std::unique_ptr<MediaProbe> setMediaProbe(std::unique_ptr<MediaProbe> probe)
    {
        return replace(media_, std::move(probe));
    }
    std::unique_ptr<CodeTrust> setCodeTrust(std::unique_ptr<CodeTrust> trust)
    {
        return replace(trust_, std::move(trust));
    }
    std::unique_ptr<PlaybackControl> setPlayback(std::unique_ptr<PlaybackControl> playback)
    {
        return replace(playback_, std::move(playback));
    }
    std::unique_ptr<EditShell> setShell(std::unique_ptr<EditShell> shell) { return replace(shell_, std::move(shell)); }
    EditDialogs& getDialogs() { return *dialogs_; }
    SettingWindows& getSettingWindows() { return *settingWindows_; }
    InputState& getInputState() { return *input_; }
    MediaProbe& getMediaProbe() { return *media_; }
    CodeTrust& getCodeTrust() { return *trust_; }
    PlaybackControl& getPlayback() { return *playback_; }
    EditShell& getShell() { return *shell_; }
    // Null restores the built-in connection, which only keeps the modified flag.
    void setUndoConnection(UndoConnection* undo);
    UndoConnection& getUndo() { return *undo_; }

    Project& getProject() { return project_; }
    Event::EventService& getEvents() { return events_; }
    // The object clipboard; emptied with the project.
    ObjectList& getClipboard() { return clipboard_; }
    const std::shared_ptr<Scene>& getCurrentScene() const { return currentScene_; }

    // Stops playback first: its render tasks hold the lock shared.
    UpdateSection createUpdateSection();
    ReadSection createReadSection();
    // The lock the two scopes take.
    EditLock& getLock() { return lock_; }

    // Inside a scope that sets scene changed.
    void setCurrentScene(int id);
    void updateScene(int id);
    void setFocusObject(const std::shared_ptr<Object>& object);
    // Clamped to [0, last frame]; fires the cursor list, and may move the focus along.
    void setCursorFrame(int frame);
    // "5f" moves frames, "1.5" seconds; other texts do nothing.
    void moveCustomFrame(const std::wstring& text, int direction);
    bool selectObject(const std::shared_ptr<Object>& object, bool notify);
    // A click's selection: adds the object, with its group when asked, and tells the listeners.
    // False when the selection did not grow; an object already selected alone is then marked as
    // clicked again.
    bool addClickedObject(const std::shared_ptr<Object>& object, bool withGroup);
    // Empties the selection and tells the listeners; an empty one stays as it is, unannounced.
    void clearSelection();
    std::wstring getLayerName(int index) const;
    std::wstring getSceneName(int id) const;

    // Scene commands.
    void createNewScene();
    bool createScene(const SceneSettings& initial);
    void renameScene(int id);
    void settingScene(int id);
    void duplicateScene(int id);
    void deleteScene(int id);

    // Project commands.
    bool confirmDiscardProject();
    void clearProject();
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
    // Opens the project the command line names, if any (the start-up listener).
    bool loadCommandLineProject();

    // Imports a legacy object file as a new current scene (not undoable). A broken header
    // deletes the scene again; broken objects are left out with one summary message. Without a
    // setting service the old-name tables are empty.
    bool loadSceneFromLroFile(const std::wstring& path);

    // The error box, translated, shown once the current message and edit scope are done.
    void postError(const wchar_t* text);

    // Histories, backups and resume (SessionFiles.h).
    void startup() { sessionFiles_.startup(); }
    void applyHistorySettings() { sessionFiles_.applySettings(); }
    void saveResumeProject() { sessionFiles_.saveResume(); }
    void applicationException(const std::exception& exception) { sessionFiles_.applicationException(exception); }
    ProjectHistory& getProjectHistory() { return sessionFiles_.getProjectHistory(); }
    BackupHistory& getBackupHistory() { return sessionFiles_.getBackupHistory(); }

    Settings settings;

    // The document the preview's anchors edit (EditServiceAnchor.cpp).
    std::shared_ptr<Scene> getAnchorScene() const override { return currentScene_; }
    Anchor::AnchorOptions getAnchorOptions() const override;
    void focusAnchorObject(const std::shared_ptr<Object>& object) override { setFocusObject(object); }
    void selectAnchorObject(const std::shared_ptr<Object>& object) override { selectObject(object, true); }
    void beginAnchorDrag() override { undo_->beginGroup(); }
    void endAnchorDrag() noexcept override { undo_->commitGroup(); }
    void runAnchorStep(const std::shared_ptr<Object>& target, const std::function<void()>& step) override;
    void jumpToFrame(int frame) override { setCursorFrame(frame); }

private:
    template <typename Seam>
    static std::unique_ptr<Seam> replace(std::unique_ptr<Seam>& held, std::unique_ptr<Seam> next)
    {
        std::unique_ptr<Seam> previous = std::move(held);
        held = next ? std::move(next) : std::make_unique<Seam>();
        return previous;
    }
    // Sizes and rates must stay positive: every time computation divides by them.
    static void applySceneSettings(Scene& scene, const SceneSettings& settings, bool withName);
    friend class UpdateSection;
    friend class ReadSection;

    void setProgressText(const wchar_t* text);
    void repaintWindows();
    void logCurrentScene(const char* place);
    void addProjectHistory(const std::wstring& path) { sessionFiles_.addProject(path); }

    Event::EventService& events_;
    std::unique_ptr<EditDialogs> dialogs_ = std::make_unique<EditDialogs>();
    std::unique_ptr<SettingWindows> settingWindows_ = std::make_unique<SettingWindows>();
    std::unique_ptr<InputState> input_ = std::make_unique<InputState>();
    std::unique_ptr<MediaProbe> media_ = std::make_unique<MediaProbe>();
    std::unique_ptr<CodeTrust> trust_ = std::make_unique<CodeTrust>();
    std::unique_ptr<PlaybackControl> playback_ = std::make_unique<PlaybackControl>();
    std::unique_ptr<EditShell> shell_ = std::make_unique<EditShell>();
    std::unique_ptr<UndoConnection> ownUndo_;
    UndoConnection* undo_;

    System::Config::Section section_{"Edit"};
    System::Config::Int editResume_{section_, "EditResume", &settings.editResume};
    System::Config::Int autoBackup_{section_, "AutoBackup", &settings.autoBackup};
    System::Config::Int autoBackupInterval_{section_, "AutoBackupInterval", &settings.autoBackupInterval};
    System::Config::Int autoBackupFileMax_{section_, "AutoBackupFileMax", &settings.autoBackupFileMax};
    System::Config::Int historyFileMax_{section_, "HistoryFileMax", &settings.historyFileMax};
    System::Config::Int layerObjectMoveSnap_{section_, "LayerObjectMoveSnap", &settings.layerObjectMoveSnap};
    System::Config::Int anchorObjectMoveSnap_{section_, "AnchorObjectMoveSnap", &settings.anchorObjectMoveSnap};
    System::Config::Int singleClickFocusLayerObject_{section_, "SingleClickFocusLayerObject",
                                                     &settings.singleClickFocusLayerObject};
    System::Config::Int singleClickFocusAnchorObject_{section_, "SingleClickFocusAnchorObject",
                                                      &settings.singleClickFocusAnchorObject};
    System::Config::Int clickLayerObjectSelectGroup_{section_, "ClickLayerObjectSelectGroup",
                                                     &settings.clickLayerObjectSelectGroup};
    System::Config::Int clickAnchorObjectSelectGroup_{section_, "ClickAnchorObjectSelectGroup",
                                                      &settings.clickAnchorObjectSelectGroup};
    System::Config::Int displayObjectMovePoint_{section_, "DisplayObjectMovePoint", &settings.displayObjectMovePoint};
    System::Config::Int displayObjectCenterAnchor_{section_, "DisplayObjectCenterAnchor",
                                                   &settings.displayObjectCenterAnchor};
    System::Config::Int mouseHoverHideOtherAnchor_{section_, "MouseHoverHideOtherAnchor",
                                                   &settings.mouseHoverHideOtherAnchor};
    System::Config::Int addSectionSplitByCursorFrame_{section_, "AddSectionSplitByCursorFrame",
                                                      &settings.addSectionSplitByCursorFrame};
    System::Config::Int fixedMovieTimeRange_{section_, "FixedMovieTimeRange", &settings.fixedMovieTimeRange};
    System::Config::Int moveFrameSelectRangeMode_{section_, "MoveFrameSelectRangeMode",
                                                  &settings.moveFrameSelectRangeMode};
    System::Config::Int moveFrameFollowFocusObject_{section_, "MoveFrameFollowFocusObject",
                                                    &settings.moveFrameFollowFocusObject};
    System::Config::String customMoveFrameA_{section_, "CustomMoveFrameA", &settings.customMoveFrameA};
    System::Config::String customMoveFrameB_{section_, "CustomMoveFrameB", &settings.customMoveFrameB};
    System::Config::String customMoveFrameC_{section_, "CustomMoveFrameC", &settings.customMoveFrameC};
    System::Config::String customMoveFrameD_{section_, "CustomMoveFrameD", &settings.customMoveFrameD};
    System::Config::String outputCompleteSoundFile_{section_, "OutputCompleteSoundFile",
                                                    &settings.outputCompleteSoundFile};
    System::Config::Int altLeftClickToRightClick_{section_, "AltLeftClickToRightClick",
                                                  &settings.altLeftClickToRightClick};
    std::unique_ptr<System::Config::Binding> binding_;

    Project project_;
    ObjectList clipboard_;
    std::shared_ptr<Scene> currentScene_;
    // After the project: automatic backups save it.
    SessionFiles sessionFiles_{*this};
    EditLock lock_;
};

} // namespace Edit
