#pragma once

#include "edit/EditHooks.h"

#include <memory>

namespace Edit {

// Holds the objects the layers above install into the edit layer (EditHooks.h): null restores
// each one's default, and each setter returns the object it replaces. UI thread.
class EditHookSet {
public:
    EditHookSet();
    ~EditHookSet();
    EditHookSet(const EditHookSet&) = delete;
    EditHookSet& operator=(const EditHookSet&) = delete;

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

    // The error box, translated, shown through the shell once the current message and edit scope
    // are done.
    void postError(const wchar_t* text);

private:
    template <typename Seam>
    static std::unique_ptr<Seam> replace(std::unique_ptr<Seam>& held, std::unique_ptr<Seam> next)
    {
        std::unique_ptr<Seam> previous = std::move(held);
        held = next ? std::move(next) : std::make_unique<Seam>();
        return previous;
    }

    std::unique_ptr<EditDialogs> dialogs_ = std::make_unique<EditDialogs>();
    std::unique_ptr<SettingWindows> settingWindows_ = std::make_unique<SettingWindows>();
    std::unique_ptr<InputState> input_ = std::make_unique<InputState>();
    std::unique_ptr<MediaProbe> media_ = std::make_unique<MediaProbe>();
    std::unique_ptr<CodeTrust> trust_ = std::make_unique<CodeTrust>();
    std::unique_ptr<PlaybackControl> playback_ = std::make_unique<PlaybackControl>();
    std::unique_ptr<EditShell> shell_ = std::make_unique<EditShell>();
    std::unique_ptr<UndoConnection> ownUndo_;
    UndoConnection* undo_;
};

} // namespace Edit
