#pragma once

#include "system/WarnOnce.h"

#include <windows.h>

#include <functional>
#include <string>

namespace Sync {
class WaitHandleRegistry;
}

namespace Plugin {

class OutputPlugin;

// What the output service needs of the windows and dialogs above it, installed as an object at
// start-up (Dialog::installOutputDialogs). The default has no windows: each dialog, box and menu
// logs a warning the first time it is asked for and answers as if cancelled; an export's error is
// only logged; nothing is locked, no progress or balloon is shown. Its end is still posted to the
// UI thread as an event command. UI thread, apart from postFinished.
class OutputUi {
public:
    using InputFilter = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    virtual ~OutputUi() = default;

    // The save dialog: title, filter, the plug-in's setting panel (null: none), default extension,
    // extra OFN_ flags. True with the chosen path.
    virtual bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                                    OutputPlugin* panel, bool defaultExtension, DWORD extraFlags);
    // A box of the UI thread with the text translated from the "Message" section; its answer.
    virtual int showMessageBox(const std::wstring& text, UINT type);
    // The failure of an export, after the lock has gone.
    virtual void showError(const std::wstring& text);
    // Locks (enabled false) or unlocks the framework windows; the filter sees the locked input.
    virtual void setInputLock(bool /*enabled*/, InputFilter /*filter*/) {}
    virtual void setProgressText(const std::wstring& /*title*/, const std::wstring& /*text*/, float /*ratio*/) {}
    virtual void showBalloon() {}
    // Called on the export worker when the export has ended; runs outputFileEnd on the UI thread.
    virtual void postFinished();
    // The main loop that serves the progress timer; none: no periodic progress.
    virtual Sync::WaitHandleRegistry* getLoop() { return nullptr; }

    // The writers' setting dialogs, owned by the save dialog's panel; true for OK.
    virtual bool showAviSetting(HWND owner, std::wstring& video, std::wstring& audio);
    virtual bool showJpegSetting(HWND owner, const std::wstring& title, int& quality);
    virtual bool showSequenceSetting(HWND owner, const std::wstring& title, int& transparent, int& quality);
    // The PNG writer's menu at the mouse: true when an entry was chosen.
    virtual bool showPngMenu(HWND owner, int& transparent);

private:
    System::WarnOnce missing_{"Plugin::OutputUi", "no %s installed: answered as cancelled"};
};

} // namespace Plugin
