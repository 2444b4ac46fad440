#pragma once

#include "plugin/input/FileHandleCache.h"
#include "plugin/input/InputPlugin.h"
#include "system/Config.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plugin {

// The registry of media readers and the one way to open a media file: readers are picked by the
// file's extension in priority order, and opened files are shared through a bounded open-file
// cache. Readers and extension tables change only on the UI thread (at start-up and inside an
// edit scope); getInputFile, getMediaFile and clearFileCache may be called from any thread.
class InputService {
public:
    // Lower-case extension without the dot -> the readers that claim it, in priority order.
    using ExtList = std::unordered_map<std::wstring, std::vector<std::shared_ptr<InputPlugin>>>;

    // Whether a reader plug-in (a "%Plugin%\*.svi2" path) may be loaded.
    using ModuleTrust = std::function<bool(const std::wstring& path)>;

    static constexpr int maxTrack = 50;

    // The trust store's check, installed at start-up before the service is built. Without one no
    // reader plug-in is loaded and the constructor says so in a warning.
    static System::Seam<ModuleTrust>& moduleTrust();

    // Loads "Input", registers the built-in readers, builds the extension tables.
    InputService();
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;
    ~InputService();

    // The path itself for track 0; ':' + ('0' + track) + path for tracks 1 to 50; above that
    // "invalid track index".
    static std::wstring MakeMultiTrackFileName(const std::wstring& path, int track);

    // The built-in form: makes the reader, logs, appends it, gives it the next registration number
    // as default priority and loads its settings. A failure is shown in an error box naming the
    // class, and the reader is left out.
    template <typename Reader> void registerPlugin()
    {
        registerMadePlugin([] { return std::shared_ptr<InputPlugin>(std::make_shared<Reader>()); },
                           "class " + std::string(System::Detail::typeName<Reader>()));
    }
    // A reader made elsewhere, registered the same way.
    void registerPlugin(const std::shared_ptr<InputPlugin>& plugin);
    // An input plug-in DLL, registered the same way.
    void registerPlugin(const std::wstring& path);
    // Sorts the readers by priority and rebuilds the three extension tables and filters.
    void updateExtTypeList();

    // Opens past the cache; throws on failure. A reader whose open throws counts as a refusal.
    std::shared_ptr<InputFile> openFile(const std::wstring& name, MediaType type);
    // Through the open-file cache; empty when the name is empty or the file cannot give the type.
    // Never throws.
    std::shared_ptr<InputFile> getInputFile(const std::wstring& name, MediaType type);
    // As video, else as audio.
    std::shared_ptr<InputFile> getMediaFile(const std::wstring& name);
    void clearFileCache();
    // Stores a new "FileHandleMax" and trims the cache to it.
    void setFileHandleMax(int count);
    int getFileHandleMax() const { return fileHandleMax_; }

    const std::vector<std::shared_ptr<InputPlugin>>& getPluginList() const { return plugins_; }
    const ExtList& getVideoExtList() const { return videoExtList_; }
    const ExtList& getAudioExtList() const { return audioExtList_; }
    const ExtList& getImageExtList() const { return imageExtList_; }
    // Double-NUL-terminated file-dialog filters ("VideoFile (*.avi;*.bmp)", "*.avi;*.bmp").
    const std::wstring& getVideoFileFilter() const { return videoFileFilter_; }
    const std::wstring& getAudioFileFilter() const { return audioFileFilter_; }
    const std::wstring& getImageFileFilter() const { return imageFileFilter_; }
    FileHandleCache& getFileHandleCache() { return fileHandleCache_; }

private:
    void registerMadePlugin(const std::function<std::shared_ptr<InputPlugin>()>& make, const std::string& className);

    System::Config::Section section_{"Input"};
    int fileHandleMax_ = 20;
    System::Config::Int fileHandleMaxParameter_{section_, "FileHandleMax", &fileHandleMax_};
    std::unique_ptr<System::Config::Binding> binding_;

    int registrationCount_ = 0;
    std::vector<std::shared_ptr<InputPlugin>> plugins_;
    ExtList videoExtList_;
    ExtList audioExtList_;
    ExtList imageExtList_;
    std::wstring videoFileFilter_;
    std::wstring audioFileFilter_;
    std::wstring imageFileFilter_;
    FileHandleCache fileHandleCache_;
};

} // namespace Plugin
