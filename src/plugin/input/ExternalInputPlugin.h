#pragma once

#include "plugin/PluginLibrary.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputPluginTable.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Plugin {

// An input plug-in DLL ("*.svi2") as a reader. Calls into it are serialised by its mutex unless
// its table says they may run at once; a call that faults disables it for the rest of the run.
// Lock order: a process-wide read buffer first, then this mutex.
class ExternalInputPlugin : public InputPlugin, public std::enable_shared_from_this<ExternalInputPlugin> {
public:
    explicit ExternalInputPlugin(const std::wstring& path);

    std::shared_ptr<InputFile> open(const std::wstring& path, int track) override;
    void showSetting(HWND owner) override;

    class ExternalInputFile : public InputFile {
    public:
        explicit ExternalInputFile(std::shared_ptr<ExternalInputPlugin> owner) : owner_(std::move(owner)) {}
        ~ExternalInputFile() override;

        // False when the plug-in cannot read the file or reports what we cannot take.
        bool open(const std::wstring& path, int track);
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;
        std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override;
        int timeToFrame(double time) override;

    private:
        bool selectTrack(int type, int requested, int& count);
        // Takes what info reports, checked as a file's headers are.
        bool takeInfo(const INPUT_INFO& info);

        std::shared_ptr<ExternalInputPlugin> owner_;
        void* handle_ = nullptr;
    };

private:
    // Holds the plug-in's mutex for the caller's calls, unless the plug-in takes concurrent calls.
    std::optional<std::unique_lock<std::mutex>> lock();
    template <typename Function> auto call(Function&& function, const char* callee, const char* place)
    {
        return library_.call(std::forward<Function>(function), callee, place, information);
    }

    PluginLibrary library_;
    INPUT_PLUGIN_TABLE table_{};
    std::mutex mutex_;
};

} // namespace Plugin
