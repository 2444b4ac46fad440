/*
 * Lets a test replace any call of the edit service's hook objects with a function of its own. Each
 * seam is wrapped by a Scripted subclass that owns the object installed before it and shares one
 * EditHookScript with the other wrappers. On every call it runs the script's function of that name
 * if set, else forwards to the owned object. scriptHooks installs the wrappers through
 * EditHookSet's setters, finds an existing script through the Shell wrapper so repeated calls keep
 * the functions already set, and returns that script for the test to fill in.
 */
#pragma once

#include "edit/EditService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Support {

// What a test scripts of the edit service's seams, one function per call. An empty function
// leaves the call to the object that was installed before the script.
struct EditHookScript {
    // Each function takes the arguments and gives the result of the seam method of the same name.
    // Reference parameters reach it unchanged, so a scripted dialog can fill settings or text as
    // the real one would.
    std::function<bool(const std::wstring& title, Edit::SceneSettings& settings, bool withName)> showSceneDialog;
    std::function<bool(const std::wstring& title, std::wstring& text)> showInputStringDialog;
    std::function<std::optional<std::wstring>(const std::wstring& path)> showSaveFileDialog;
    std::function<bool(const std::wstring& title, int& frames)> showFrameLengthDialog;
    std::function<bool(const std::wstring& title, const std::wstring& label, double& value, double minimum,
                       double maximum)>
        showInputNumberDialog;
    std::function<bool(const std::wstring& word, std::wstring& name, std::wstring& label,
                       const std::vector<std::wstring>& labels)>
        showAliasDialog;
    std::function<void()> resetSettingSectionCount;
    std::function<void()> rebuildSettingPanels;
    std::function<void()> refreshSettingEffectStates;
    std::function<void(const std::shared_ptr<Edit::Object>& target)> refreshTimeWindow;
    std::function<void()> refreshColorWindow;
    std::function<void(const std::shared_ptr<Edit::Object>& target)> refreshTextWindow;
    // An empty optional from a scripted function is passed on as the seam's result, not treated as
    // a fallback to the object installed before.
    std::function<std::optional<std::pair<int, int>>()> getPointerPosition;
    std::function<std::optional<Edit::MediaInfo>(const std::wstring& path)> getMediaInfo;
    std::function<bool(const std::wstring& path, bool carriesCode)> acceptProjectCode;
    std::function<void(const std::wstring& path)> projectSaved;
    std::function<void()> stopPlayback;
    std::function<void(const std::wstring& text)> postError;
    std::function<void(const std::wstring& text)> setProgressText;
    std::function<void()> repaintWindows;
    std::function<void(const std::wstring& path)> addProjectHistory;
    std::function<std::wstring()> getCommandLine;
};

namespace EditHookScriptDetail {

// Base of every wrapper: it derives from the seam so the hook set can hold it in place of the
// object it wraps.
template <typename Seam> class Scripted : public Seam {
protected:
    Scripted(std::shared_ptr<EditHookScript> script, std::unique_ptr<Seam> before)
        : script_(std::move(script)), before_(std::move(before))
    {
    }
    // The scripted function when set, else the object installed before.
    template <typename Slot, typename Call, typename... Args>
    decltype(auto) run(const Slot EditHookScript::*slot, Call call, Args&&... args)
    {
        // slot picks the script's function member and call the seam's method. The slot is read on
        // each call, so functions set after the wrapper was installed still take effect.
        const auto& scripted = (*script_).*slot;
        if (scripted) {
            // decltype(auto) lets both branches return the seam method's own type, void included.
            // Only one branch runs, so each argument is forwarded once.
            return scripted(std::forward<Args>(args)...);
        }
        // Without a scripted function the call goes to the object that was installed before this
        // wrapper, as if no script were there.
        return ((*before_).*call)(std::forward<Args>(args)...);
    }

public:
    // Shared by every wrapper that one scriptHooks call installs, and public so scriptHooks can
    // pick it up from the Shell wrapper.
    std::shared_ptr<EditHookScript> script_;
    // Owned by the wrapper, so removing the wrapper from the hook set also destroys the object it
    // took over.
    std::unique_ptr<Seam> before_;
};

// Each override names its script slot and the seam method. title, settings, text, frames and the
// other reference arguments are passed on as references.
class Dialogs : public Scripted<Edit::EditDialogs> {
public:
    Dialogs(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::EditDialogs> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    bool showSceneDialog(const std::wstring& title, Edit::SceneSettings& settings, bool withName) override
    {
        return run(&EditHookScript::showSceneDialog, &Edit::EditDialogs::showSceneDialog, title, settings, withName);
    }
    bool showInputStringDialog(const std::wstring& title, std::wstring& text) override
    {
        return run(&EditHookScript::showInputStringDialog, &Edit::EditDialogs::showInputStringDialog, title, text);
    }
    std::optional<std::wstring> showSaveFileDialog(const std::wstring& path) override
    {
        return run(&EditHookScript::showSaveFileDialog, &Edit::EditDialogs::showSaveFileDialog, path);
    }
    bool showFrameLengthDialog(const std::wstring& title, int& frames) override
    {
        return run(&EditHookScript::showFrameLengthDialog, &Edit::EditDialogs::showFrameLengthDialog, title, frames);
    }
    bool showInputNumberDialog(const std::wstring& title, const std::wstring& label, double& value, double minimum,
                               double maximum) override
    {
        return run(&EditHookScript::showInputNumberDialog, &Edit::EditDialogs::showInputNumberDialog, title, label,
                   value, minimum, maximum);
    }
    bool showAliasDialog(const std::wstring& word, std::wstring& name, std::wstring& label,
                         const std::vector<std::wstring>& labels) override
    {
        return run(&EditHookScript::showAliasDialog, &Edit::EditDialogs::showAliasDialog, word, name, label, labels);
    }
};

// Refresh calls with no result: a scripted function that does nothing suppresses the refresh
// entirely, since the object installed before is then never called.
class SettingWindows : public Scripted<Edit::SettingWindows> {
public:
    SettingWindows(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::SettingWindows> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    void resetSettingSectionCount() override
    {
        run(&EditHookScript::resetSettingSectionCount, &Edit::SettingWindows::resetSettingSectionCount);
    }
    void rebuildSettingPanels() override
    {
        run(&EditHookScript::rebuildSettingPanels, &Edit::SettingWindows::rebuildSettingPanels);
    }
    void refreshSettingEffectStates() override
    {
        run(&EditHookScript::refreshSettingEffectStates, &Edit::SettingWindows::refreshSettingEffectStates);
    }
    void refreshTimeWindow(const std::shared_ptr<Edit::Object>& target) override
    {
        run(&EditHookScript::refreshTimeWindow, &Edit::SettingWindows::refreshTimeWindow, target);
    }
    void refreshColorWindow() override
    {
        run(&EditHookScript::refreshColorWindow, &Edit::SettingWindows::refreshColorWindow);
    }
    void refreshTextWindow(const std::shared_ptr<Edit::Object>& target) override
    {
        run(&EditHookScript::refreshTextWindow, &Edit::SettingWindows::refreshTextWindow, target);
    }
};

class InputState : public Scripted<Edit::InputState> {
public:
    InputState(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::InputState> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    std::optional<std::pair<int, int>> getPointerPosition() override
    {
        return run(&EditHookScript::getPointerPosition, &Edit::InputState::getPointerPosition);
    }
};

class MediaProbe : public Scripted<Edit::MediaProbe> {
public:
    MediaProbe(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::MediaProbe> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    std::optional<Edit::MediaInfo> getMediaInfo(const std::wstring& path) override
    {
        return run(&EditHookScript::getMediaInfo, &Edit::MediaProbe::getMediaInfo, path);
    }
};

// Both calls may be scripted separately; scripting one leaves the other forwarded to the object
// installed before.
class CodeTrust : public Scripted<Edit::CodeTrust> {
public:
    CodeTrust(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::CodeTrust> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    bool acceptProjectCode(const std::wstring& path, bool carriesCode) override
    {
        return run(&EditHookScript::acceptProjectCode, &Edit::CodeTrust::acceptProjectCode, path, carriesCode);
    }
    void projectSaved(const std::wstring& path) override
    {
        run(&EditHookScript::projectSaved, &Edit::CodeTrust::projectSaved, path);
    }
};

class Playback : public Scripted<Edit::PlaybackControl> {
public:
    Playback(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::PlaybackControl> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    void stopPlayback() override { run(&EditHookScript::stopPlayback, &Edit::PlaybackControl::stopPlayback); }
};

// scriptHooks looks for this wrapper to tell whether a script already exists, so it is the seam
// that anchors the shared script.
class Shell : public Scripted<Edit::EditShell> {
public:
    Shell(std::shared_ptr<EditHookScript> script, std::unique_ptr<Edit::EditShell> before)
        : Scripted(std::move(script), std::move(before))
    {
    }
    void postError(const std::wstring& text) override
    {
        run(&EditHookScript::postError, &Edit::EditShell::postError, text);
    }
    void setProgressText(const std::wstring& text) override
    {
        run(&EditHookScript::setProgressText, &Edit::EditShell::setProgressText, text);
    }
    void repaintWindows() override { run(&EditHookScript::repaintWindows, &Edit::EditShell::repaintWindows); }
    void addProjectHistory(const std::wstring& path) override
    {
        run(&EditHookScript::addProjectHistory, &Edit::EditShell::addProjectHistory, path);
    }
    std::wstring getCommandLine() override
    {
        return run(&EditHookScript::getCommandLine, &Edit::EditShell::getCommandLine);
    }
};

// Puts the scripted seam over the installed one unless it is scripted already.
template <typename Scripted, typename Seam>
void wrap(const std::shared_ptr<EditHookScript>& script, Seam& installed,
          std::unique_ptr<Seam> (Edit::EditHookSet::*set)(std::unique_ptr<Seam>), Edit::EditHookSet& hooks)
{
    // An already wrapped seam is left alone, so repeated calls do not stack wrappers. Otherwise
    // set is called twice: the inner call with nullptr takes the current object out and its result
    // becomes the wrapper's fallback, then the outer call installs the wrapper.
    if (dynamic_cast<Scripted*>(&installed) == nullptr) {
        (hooks.*set)(std::make_unique<Scripted>(script, (hooks.*set)(nullptr)));
    }
}

} // namespace EditHookScriptDetail

// The script of the edit service's seams, put over its installed objects on first use; a seam
// installed since (a window, the player) is scripted again on the next use.
inline EditHookScript& scriptHooks(Edit::EditService& edit)
{
    namespace D = EditHookScriptDetail;
    Edit::EditHookSet& hooks = edit.getHooks();
    // Finding the Shell wrapper means an earlier call made a script; reusing it keeps the
    // functions the test set then.
    auto* shell = dynamic_cast<D::Shell*>(&hooks.getShell());
    const std::shared_ptr<EditHookScript> script = shell ? shell->script_ : std::make_shared<EditHookScript>();
    // Each seam installed since the last call (a new window, the player) is not a wrapper and gets
    // wrapped now with the same script.
    D::wrap<D::Dialogs>(script, hooks.getDialogs(), &Edit::EditHookSet::setDialogs, hooks);
    D::wrap<D::SettingWindows>(script, hooks.getSettingWindows(), &Edit::EditHookSet::setSettingWindows, hooks);
    D::wrap<D::InputState>(script, hooks.getInputState(), &Edit::EditHookSet::setInputState, hooks);
    D::wrap<D::MediaProbe>(script, hooks.getMediaProbe(), &Edit::EditHookSet::setMediaProbe, hooks);
    D::wrap<D::CodeTrust>(script, hooks.getCodeTrust(), &Edit::EditHookSet::setCodeTrust, hooks);
    D::wrap<D::Playback>(script, hooks.getPlayback(), &Edit::EditHookSet::setPlayback, hooks);
    D::wrap<D::Shell>(script, hooks.getShell(), &Edit::EditHookSet::setShell, hooks);
    // At least the Shell wrapper holds script, so the returned reference stays valid while that
    // wrapper stays installed.
    return *script;
}

} // namespace Support
