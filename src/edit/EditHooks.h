#pragma once

#include "system/WarnOnce.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Effect {
class EffectBase;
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

// What the edit service needs of the layers above it comes as seven small interfaces, each
// installed as an object by start-up or by the window or service it stands for, and each with a
// default that says what it does without its owner. UI thread.

// The dialogs the commands ask. Titles come untranslated: each dialog translates its own in the
// language file's "Dialog" section. The default has no dialogs: it logs a warning once per dialog
// and answers as if cancelled.
class EditDialogs {
public:
    virtual ~EditDialogs() = default;
    // The scene dialog; the name field is shown only with `withName`. True on OK.
    virtual bool showSceneDialog(const std::wstring& title, SceneSettings& settings, bool withName);
    // One required text field captioned "名前". True on OK.
    virtual bool showInputStringDialog(const std::wstring& title, std::wstring& text);
    // The save dialog for project files, starting at the path; nothing when cancelled.
    virtual std::optional<std::wstring> showSaveFileDialog(const std::wstring& path);
    // The frame-length dialog: a frames field starting at `frames`, 0 to 2000000000. True on OK.
    virtual bool showFrameLengthDialog(const std::wstring& title, int& frames);
    // One number field with its label, starting at `value`, minimum to maximum. True on OK.
    virtual bool showInputNumberDialog(const std::wstring& title, const std::wstring& label, double& value,
                                       double minimum, double maximum);
    // The alias dialog titled "エイリアスを作成 - " and the word (the alias kind or the effect's
    // name): the alias name (required) and a menu label, offering `labels`; both start with what
    // the caller passes. True on OK.
    virtual bool showAliasDialog(const std::wstring& word, std::wstring& name, std::wstring& label,
                                 const std::vector<std::wstring>& labels);

private:
    System::WarnOnce missing_{"Edit::EditDialogs", "no %s installed: the command is cancelled"};
};

// The setting windows' refreshes when a scope closes, after the lock is released and before the
// listeners are called. The default has no setting windows, so there is nothing to refresh.
class SettingWindows {
public:
    virtual ~SettingWindows() = default;
    virtual void resetSettingSectionCount() {}
    virtual void rebuildSettingPanels() {}
    virtual void refreshSettingEffectStates() {}
    virtual void refreshTimeWindow(const std::shared_ptr<Object>& /*target*/) {}
    virtual void refreshColorWindow() {}
    virtual void refreshTextWindow(const std::shared_ptr<Object>& /*target*/) {}
};

// The pointer as the UI sees it. The default has no timeline: no pointer position.
class InputState {
public:
    virtual ~InputState() = default;
    // The layer and frame under the pointer when it lies over the timeline's object area.
    virtual std::optional<std::pair<int, int>> getPointerPosition() { return std::nullopt; }
};

// What the input plug-ins read of a dropped file. The default has no readers: nothing is readable.
class MediaProbe {
public:
    virtual ~MediaProbe() = default;
    // Opens a media file through the input plug-ins; nothing when none can read it.
    virtual std::optional<MediaInfo> getMediaInfo(const std::wstring& /*path*/) { return std::nullopt; }
};

// The trust of the code a project carries. The default has no trust store: a project may use the
// full script libraries only when it carries no code, and nothing is remembered.
class CodeTrust {
public:
    virtual ~CodeTrust() = default;
    // Whether the code the loaded project carries may use the full script libraries.
    virtual bool acceptProjectCode(const std::wstring& /*path*/, bool carriesCode) { return !carriesCode; }
    // A project file whose code is accepted was written here.
    virtual void projectSaved(const std::wstring& /*path*/) {}
};

// The player, which renders under the edit lock held shared. The default has no player, so
// nothing plays.
class PlaybackControl {
public:
    virtual ~PlaybackControl() = default;
    // Stops playback and waits until its render tasks have let go of the edit lock.
    virtual void stopPlayback() {}
};

// The main window and the process around the document. The default shows errors through an event
// command, has no footer or windows to update, and reads the process's command line.
class EditShell {
public:
    virtual ~EditShell() = default;
    // An error shown once the current edit scope has closed.
    virtual void postError(const std::wstring& text);
    // The footer's progress text; empty clears it.
    virtual void setProgressText(const std::wstring& /*text*/) {}
    // Repaints the main window and everything in it at once; every load ends with it.
    virtual void repaintWindows() {}
    // The recent list gained the path.
    virtual void addProjectHistory(const std::wstring& /*path*/) {}
    virtual std::wstring getCommandLine();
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
