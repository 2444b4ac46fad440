#pragma once

#include "cache/ImageCache.h"
#include "plugin/output/ExportSource.h"
#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputPlugin.h"
#include "plugin/output/OutputUi.h"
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

    // The windows and dialogs (OutputUi.h). Null restores the default; returns the object it replaces.
    std::unique_ptr<OutputUi> setUi(std::unique_ptr<OutputUi> ui);
    OutputUi& getUi() { return *ui_; }
    const ExportContext& getContext() const { return context_; }
    Worker::WorkerThread& getWorker() { return worker_; }

    // "%3.2f%% (%d/%d)", with the remaining time and frame rate after 15 s and 15 frames.
    static std::wstring formatProgressText(uint32_t done, uint32_t total, uint64_t elapsedMilliseconds);

private:
    bool filterLockedInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void showProgress();

    std::unique_ptr<OutputUi> ui_ = std::make_unique<OutputUi>();
    std::vector<std::shared_ptr<OutputPlugin>> plugins_;
    VideoExportCache videoCache_;
    AudioExportCache audioCache_;
    std::unique_ptr<ExportRenderer> renderer_;
    ExportContext context_;
    std::shared_ptr<OutputFile> current_;
    std::unique_ptr<Sync::Timer> progressTimer_;
    // While an export runs.
    std::unique_ptr<Cache::ImageCache::StreamingHold> streaming_;
    bool userInterfaceEnabled_ = true;
    static inline std::atomic<bool> saving_{false};
    // Last: its thread must stop before anything its tasks touch goes.
    Worker::WorkerThread worker_{"OutputFileWorker"};
};

} // namespace Plugin
