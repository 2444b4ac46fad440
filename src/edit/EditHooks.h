#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Effect {
class EffectBase;
}
namespace Window {
class WindowMouse;
}

namespace Edit {

struct Layer;
class Object;
class Scene;

// What the input plug-ins read of a media file.
struct MediaInfo {
    bool hasVideo = false;
    int width = 0;
    int height = 0;
    int rate = 0;
    int scale = 0;
    bool hasAudio = false;
    int audioRate = 0;
};

// The values of the scene dialog.
struct SceneSettings {
    std::wstring name;
    int width = 1920;
    int height = 1080;
    int rate = 30;
    int scale = 1;
    int audioRate = 44100;
};

// What the edit service needs of the layers above it: the player, dialogs, setting windows,
// footer and file history. Each is installed by its owner when it is built; a missing hook does
// nothing (a missing dialog counts as cancelled). UI thread.
struct EditHooks {
    // Stops playback and waits until its render tasks have let go of the edit lock.
    std::function<void()> stopPlayback;
    // Cancels pending cache preloading and waits for the preload worker.
    std::function<void()> cancelPreload;

    // Titles come untranslated: each dialog translates its own in the language file's "Dialog"
    // section.
    // The scene dialog; the name field is shown only with `withName`. True on OK.
    std::function<bool(const std::wstring& title, SceneSettings& settings, bool withName)> showSceneDialog;
    // One required text field captioned "名前". True on OK.
    std::function<bool(const std::wstring& title, std::wstring& text)> showInputStringDialog;
    // The save dialog for project files, starting at the path; nothing when cancelled.
    std::function<std::optional<std::wstring>(const std::wstring& path)> showSaveFileDialog;
    // The frame-length dialog: a frames field starting at `frames`, 0 to 2000000000. True on OK.
    std::function<bool(const std::wstring& title, int& frames)> showFrameLengthDialog;
    // One number field with its label, starting at `value`, minimum to maximum. True on OK.
    std::function<bool(const std::wstring& title, const std::wstring& label, double& value, double minimum,
                       double maximum)>
        showInputNumberDialog;
    // The alias dialog titled "エイリアスを作成 - " and the word (the alias kind or the effect's
    // name): the alias name (required) and a menu label, offering `labels`; both start with what
    // the caller passes. True on OK.
    std::function<bool(const std::wstring& word, std::wstring& name, std::wstring& label,
                       const std::vector<std::wstring>& labels)>
        showAliasDialog;
    // The layer and frame under the pointer when it lies over the timeline's object area.
    std::function<std::optional<std::pair<int, int>>()> getPointerPosition;
    // The mouse service's pending key release: the code a control waits for (0 when none), the
    // registration of a control, and whether a control holds the keyboard focus. Without them a
    // click selection ends with the gesture.
    std::function<int()> getKeyHold;
    std::function<void(Window::WindowMouse* control, int key)> setKeyHold;
    std::function<bool()> hasKeyboardFocus;
    // Whether a key is down now; GetKeyState when missing.
    std::function<bool(int key)> isKeyDown;
    // Opens a media file through the input plug-ins; nothing when none can read it.
    std::function<std::optional<MediaInfo>(const std::wstring& path)> getMediaInfo;
    // Whether the code the loaded project carries may use the full script libraries; missing:
    // only when it carries none.
    std::function<bool(const std::wstring& path, bool carriesCode)> acceptProjectCode;
    // A project file whose code is accepted was written here.
    std::function<void(const std::wstring& path)> projectSaved;
    // An error shown once the current edit scope has closed; by default an event command.
    std::function<void(const std::wstring& text)> postError;

    // The setting windows' refreshes when a scope closes, after the lock is released and before the
    // listeners are called.
    std::function<void()> resetSettingSectionCount;
    std::function<void()> rebuildSettingPanels;
    std::function<void()> refreshSettingEffectStates;
    std::function<void(const std::shared_ptr<Object>& target)> refreshTimeWindow;
    std::function<void()> refreshColorWindow;
    std::function<void(const std::shared_ptr<Object>& target)> refreshTextWindow;

    std::function<void(const std::wstring& text)> setProgressText;
    // Repaints the main window and everything in it at once; every load ends with it.
    std::function<void()> repaintWindows;
    // The recent list gained the path (the recent-file menu rebuilds).
    std::function<void(const std::wstring& path)> addProjectHistory;
    // The process's command line; GetCommandLineW when missing.
    std::function<std::wstring()> getCommandLine;
};

// The undo service as the edit service drives it: one group per edit scope, one history per
// scene, and the modified flag that is the only unsaved-changes state.
class UndoConnection {
public:
    virtual ~UndoConnection() = default;
    // Opens the group of the current scope and drops stale pending items.
    virtual void beginGroup() = 0;
    // Commits the scope's group (unchanged items are dropped); never throws.
    virtual void commitGroup() noexcept = 0;
    // The current scene changed: its history becomes the one undo and redo work on.
    virtual void setHistory(Scene& scene) = 0;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    // True when a history records the pushes below; the built-in connection records none.
    virtual bool recordsHistory() const { return false; }

    // The state of a model item before the current group changes it; nothing without a history.
    virtual void pushObjectUpdate(const std::shared_ptr<Object>&) {}
    virtual void pushObjectCreate(const std::shared_ptr<Object>&) {}
    virtual void pushObjectDelete(const std::shared_ptr<Object>&) {}
    // Also pushes every effect of the chain, whose key values follow the sections.
    virtual void pushObjectSection(const std::shared_ptr<Object>&) {}
    virtual void pushObjectGroup(const std::shared_ptr<Object>&) {}
    virtual void pushObjectEffect(const std::shared_ptr<Object>&) {}
    virtual void pushObjectFlag(const std::shared_ptr<Object>&) {}
    virtual void pushObjectLayerRange(const std::shared_ptr<Object>&) {}
    virtual void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>&) {}
    virtual void pushLayerUpdate(const std::shared_ptr<Layer>&) {}
};

} // namespace Edit
