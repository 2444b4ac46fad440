/*
 * Lets a test replace single calls of the output service's UI object. scriptOutputUi wraps the
 * installed OutputUi in a Scripted decorator once. Each override asks run whether the matching
 * OutputUiScript slot is set and calls it if so; otherwise the call goes to the wrapped object.
 * The script is shared, so later scriptOutputUi calls return the same one, and a test can set or
 * clear slots at any time.
 */
#pragma once

#include "plugin/output/OutputService.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Support {

// What a test scripts of the output service's windows and dialogs, one function per call. An
// empty function leaves the call to the object that was installed before the script.
struct OutputUiScript {
    // Each member has the signature of the OutputUi method of the same name, and reference
    // parameters pass straight through, so a script can write results back, such as a chosen path.
    std::function<bool(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                       Plugin::OutputPlugin* panel, bool defaultExtension, DWORD extraFlags)>
        showSaveFileDialog;
    std::function<int(const std::wstring& text, UINT type)> showMessageBox;
    std::function<void(const std::wstring& text)> showError;
    std::function<void(bool enabled, Plugin::OutputUi::InputFilter filter)> setInputLock;
    std::function<void(const std::wstring& title, const std::wstring& text, float ratio)> setProgressText;
    std::function<void()> showBalloon;
    std::function<void()> postFinished;
    std::function<bool(HWND owner, std::wstring& video, std::wstring& audio)> showAviSetting;
    std::function<bool(HWND owner, const std::wstring& title, int& quality)> showJpegSetting;
    std::function<bool(HWND owner, const std::wstring& title, int& transparent, int& quality)> showSequenceSetting;
    std::function<bool(HWND owner, int& transparent)> showPngMenu;
};

namespace OutputUiScriptDetail {

class Scripted : public Plugin::OutputUi {
public:
    Scripted(std::shared_ptr<OutputUiScript> script, std::unique_ptr<Plugin::OutputUi> before)
        : script_(std::move(script)), before_(std::move(before))
    {
    }

    // Public so that scriptOutputUi can reach the script of a wrapper that is already installed.
    std::shared_ptr<OutputUiScript> script_;

private:
    // The scripted function when set, else the object installed before.
    template <typename Slot, typename Call, typename... Args>
    decltype(auto) run(const Slot OutputUiScript::*slot, Call call, Args&&... args)
    {
        // The slot is read at call time, so a function set after installation takes effect on the
        // next call.
        const auto& scripted = (*script_).*slot;
        if (scripted) {
            return scripted(std::forward<Args>(args)...);
        }
        // The call goes through a base-class member pointer, so it is virtual and reaches the
        // wrapped object's own override.
        return ((*before_).*call)(std::forward<Args>(args)...);
    }

    std::unique_ptr<Plugin::OutputUi> before_;

public:
    bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                            Plugin::OutputPlugin* panel, bool defaultExtension, DWORD extraFlags) override
    {
        return run(&OutputUiScript::showSaveFileDialog, &OutputUi::showSaveFileDialog, path, filter, title, panel,
                   defaultExtension, extraFlags);
    }
    int showMessageBox(const std::wstring& text, UINT type) override
    {
        return run(&OutputUiScript::showMessageBox, &OutputUi::showMessageBox, text, type);
    }
    void showError(const std::wstring& text) override { run(&OutputUiScript::showError, &OutputUi::showError, text); }
    void setInputLock(bool enabled, InputFilter filter) override
    {
        // filter is taken by value, so it is moved on.
        run(&OutputUiScript::setInputLock, &OutputUi::setInputLock, enabled, std::move(filter));
    }
    void setProgressText(const std::wstring& title, const std::wstring& text, float ratio) override
    {
        run(&OutputUiScript::setProgressText, &OutputUi::setProgressText, title, text, ratio);
    }
    void showBalloon() override { run(&OutputUiScript::showBalloon, &OutputUi::showBalloon); }
    void postFinished() override { run(&OutputUiScript::postFinished, &OutputUi::postFinished); }
    // getLoop has no script slot and always goes to the wrapped object.
    Sync::WaitHandleRegistry* getLoop() override { return before_->getLoop(); }
    bool showAviSetting(HWND owner, std::wstring& video, std::wstring& audio) override
    {
        return run(&OutputUiScript::showAviSetting, &OutputUi::showAviSetting, owner, video, audio);
    }
    bool showJpegSetting(HWND owner, const std::wstring& title, int& quality) override
    {
        return run(&OutputUiScript::showJpegSetting, &OutputUi::showJpegSetting, owner, title, quality);
    }
    bool showSequenceSetting(HWND owner, const std::wstring& title, int& transparent, int& quality) override
    {
        return run(&OutputUiScript::showSequenceSetting, &OutputUi::showSequenceSetting, owner, title, transparent,
                   quality);
    }
    bool showPngMenu(HWND owner, int& transparent) override
    {
        return run(&OutputUiScript::showPngMenu, &OutputUi::showPngMenu, owner, transparent);
    }
};

} // namespace OutputUiScriptDetail

// The script of the output service's windows, put over its installed object on first use.
inline OutputUiScript& scriptOutputUi(Plugin::OutputService& service)
{
    using Scripted = OutputUiScriptDetail::Scripted;
    // The dynamic_cast finds an existing wrapper, so repeated calls do not stack decorators.
    if (auto* scripted = dynamic_cast<Scripted*>(&service.getUi())) {
        return *scripted->script_;
    }
    auto script = std::make_shared<OutputUiScript>();
    // The inner setUi(nullptr) runs first, and the object it returns becomes before_; the new
    // wrapper is then installed in its place.
    service.setUi(std::make_unique<Scripted>(script, service.setUi(nullptr)));
    return *script;
}

} // namespace Support
