#pragma once

#include "plugin/output/ExportSource.h"
#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputPlugin.h"
#include "worker/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sync {
class Timer;
class WaitHandleRegistry;
} // namespace Sync

namespace Plugin {

// What the output service needs of the windows and dialogs above it; start-up installs them
// (Dialog::installOutputDialogs). A missing function makes its step do nothing, a missing
// question counts as cancelled.
struct OutputUi {
    using InputFilter = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    // The save dialog: title, filter, the plug-in's setting panel (null: none), default extension,
    // extra OFN_ flags. True with the chosen path.
    std::function<bool(std::wstring& path, const std::wstring& filter, const std::wstring& title, OutputPlugin* panel,
                       bool defaultExtension, DWORD extraFlags)>
        showSaveFileDialog;
    // A box of the UI thread with the text translated from the "Message" section; its answer.
    std::function<int(const std::wstring& text, UINT type)> showMessageBox;
    // The failure of an export, after the lock has gone.
    std::function<void(const std::wstring& text)> showError;
    // Locks (enabled false) or unlocks the framework windows; the filter sees the locked input.
    std::function<void(bool enabled, InputFilter filter)> setInputLock;
    std::function<void(const std::wstring& title, const std::wstring& text, float ratio)> setProgressText;
    std::function<void()> showBalloon;
    // Called on the export worker when the export has ended; runs outputFileEnd on the UI thread.
    std::function<void()> postFinished;
    // The main loop that serves the progress timer; none: no periodic progress.
    Sync::WaitHandleRegistry* loop = nullptr;

    // The writers' setting dialogs, owned by the save dialog's panel; true for OK.
    std::function<bool(HWND owner, std::wstring& video, std::wstring& audio)> showAviSetting;
    std::function<bool(HWND owner, const std::wstring& title, int& quality)> showJpegSetting;
    std::function<bool(HWND owner, const std::wstring& title, int& transparent, int& quality)> showSequenceSetting;
    // The PNG writer's menu at the mouse: true when an entry was chosen.
    std::function<bool(HWND owner, int& transparent)> showPngMenu;
};

// Writes the current scene to files: the output plug-ins in registration order (the four
// built-in writers, then the trusted "*.svo2" files of "%Plugin%"), one export at a time on
// "OutputFileWorker" with the user interface locked, the progress in the status area, Esc to
// abort and a balloon at the end. UI thread, apart from what the writers do on the worker.
class OutputService {
public:
    // The render service and the edit service's current scene feed the exports.
    OutputService();
    OutputService(std::function<ExportScene()> readScene, std::unique_ptr<ExportRenderer> renderer);
    ~OutputService();
    OutputService(const OutputService&) = delete;
    OutputService& operator=(const OutputService&) = delete;

    // Registers every trusted "*.svo2" file of "%Plugin%".
    void loadPluginFolder();
    // A failure shows "failed to register output plugin." and adds nothing.
    void registerPlugin(std::shared_ptr<OutputPlugin> plugin);
    void registerPlugin(const std::wstring& path);

    // Starts an export with the plug-in of that index; returns at once. Throws "not found output
    // plugin." for an index outside the list; does nothing while an export runs.
    void outputFile(int index);
    // Ends the current export on the UI thread once its worker task has finished.
    void outputFileEnd();
    // The lock of the framework windows while an export runs.
    void enableUserInterface(bool enable, OutputUi::InputFilter filter);

    // For the File menu, in registration order.
    const std::vector<std::shared_ptr<OutputPlugin>>& getPlugins() const { return plugins_; }
    bool isOutputting() const { return current_ != nullptr; }
    // Whether an export is rendering, for scripts on the render threads ("saving").
    static bool isSaving() { return saving_.load(); }
    const std::shared_ptr<OutputFile>& getCurrentOutput() const { return current_; }

    OutputUi& getUi() { return ui_; }
    const ExportContext& getContext() const { return context_; }
    Worker::WorkerThread& getWorker() { return worker_; }

    // "%3.2f%% (%d/%d)", with the remaining time and frame rate after 15 s and 15 frames.
    static std::wstring formatProgressText(uint32_t done, uint32_t total, uint64_t elapsedMilliseconds);

private:
    bool filterLockedInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void showProgress();

    OutputUi ui_;
    std::vector<std::shared_ptr<OutputPlugin>> plugins_;
    VideoExportCache videoCache_;
    AudioExportCache audioCache_;
    std::unique_ptr<ExportRenderer> renderer_;
    ExportContext context_;
    std::shared_ptr<OutputFile> current_;
    std::unique_ptr<Sync::Timer> progressTimer_;
    bool userInterfaceEnabled_ = true;
    static inline std::atomic<bool> saving_{false};
    // Last: its thread must stop before anything its tasks touch goes.
    Worker::WorkerThread worker_{"OutputFileWorker"};
};

} // namespace Plugin
