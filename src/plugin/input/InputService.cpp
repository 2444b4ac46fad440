/*
 * Keeps the registry of media readers and opens media files through them. The constructor
 * registers the built-in readers, then each "%Plugin%\*.svi2" module that the installed trust
 * check admits. updateExtTypeList then sorts the readers by priority and builds, per media type, a
 * table from extension to readers, plus the file-dialog filters. openFile looks the path's
 * extension up in the video or audio table and tries those readers in order until one yields a
 * file. getInputFile wraps openFile with the open-file cache, keyed by name and type, and turns
 * exceptions into an empty result. A newly registered reader is found by extension only after
 * updateExtTypeList has run again.
 */
#include "plugin/input/InputService.h"

#include "plugin/input/AviFileReader.h"
#include "plugin/input/ExternalInputPlugin.h"
#include "plugin/input/ImageFileReader.h"
#include "plugin/input/WaveFileReader.h"
#include "plugin/input/WindowsImageReader.h"
#include "setting/SettingService.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <algorithm>
#include <exception>

namespace Plugin {

namespace {

constexpr char openPlace[] = "Plugin::InputService::openFile";

// A file opened for audio may lack the video another reader would find, so each type is a
// cache entry of its own. '|' never occurs in a path.
std::wstring makeCacheKey(const std::wstring& name, MediaType type)
{
    // The digit is L'0' plus the type's enum value. For example, "a.wav" asked for as a type whose
    // value is 1 gives the key "a.wav|1".
    return name + L'|' + wchar_t(L'0' + int(type));
}

InputFile::Flag typeFlag(MediaType type)
{
    // Every type other than video is tested against the audio flag.
    return type == MediaType::video ? InputFile::Flag::video : InputFile::Flag::audio;
}

// The extensions in the order the table met them.
std::wstring buildFilter(const wchar_t* title, const std::vector<std::wstring>& order)
{
    // For the order {avi, bmp} and title "VideoFile", the result is "VideoFile
    // (*.avi;*.bmp)\0*.avi;*.bmp\0", followed by the string's own terminator. An empty order gives
    // "VideoFile ()\0\0".
    std::wstring patterns;
    for (const std::wstring& extension : order) {
        if (!patterns.empty()) {
            patterns += L';';
        }
        patterns += L"*." + extension;
    }
    // The string's own terminator closes the list after the last NUL.
    return std::wstring(title) + L" (" + patterns + L")" + L'\0' + patterns + L'\0';
}

void addToList(InputService::ExtList& list, std::vector<std::wstring>& order, const std::wstring& extension,
               const std::shared_ptr<InputPlugin>& plugin, const wchar_t* kind)
{
    // operator[] creates an empty reader list for a new extension. An empty list therefore marks
    // the first reader to claim that extension, which is the only time the extension joins the
    // order, so each extension appears once in the filter.
    auto& readers = list[extension];
    if (readers.empty()) {
        order.push_back(extension);
    }
    // Readers are appended in the order the caller walks them. updateExtTypeList walks the sorted
    // plugins_, so each list ends up in priority order.
    readers.push_back(plugin);
    System::Log::infoW("Plugin::InputService::updateExtTypeList", L"[%s] %s -> [%s]", kind, extension.c_str(),
                       plugin->name.c_str());
}

} // namespace

InputService::InputService()
{
    // The "Input" section is bound to the main store only when the setting service exists.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    // The limit is set after the binding, so it takes whatever value fileHandleMax_ holds at that
    // point.
    fileHandleCache_.setLimit(fileHandleMax_);
    // Registration order gives the default priorities: the hand-made image reader before WIC, so
    // that BMP files it refuses fall back to WIC.
    registerPlugin<ImageFileReader>();
    registerPlugin<WindowsImageReader>();
    registerPlugin<AviFileReader>();
    registerPlugin<WaveFileReader>();
    // The module list is built in both branches. With no trust check installed, it is used only
    // for the count in the warning.
    const std::vector<System::File::FileInfo> files = System::File::getFilePathList(L"%Plugin%\\*.svi2");
    if (moduleTrust().isDefault()) {
        if (!files.empty()) {
            System::Log::warn("Plugin::InputService", "no trust store installed: reader plug-ins left out: %d",
                              static_cast<int>(files.size()));
        }
    } else {
        for (const System::File::FileInfo& file : files) {
            // Each path is passed to the installed check, and only the paths it accepts are
            // loaded.
            if (moduleTrust().get()(file.name)) {
                registerPlugin(file.name);
            }
        }
    }
    // The tables are built once, after every reader has been registered, so that all readers are
    // sorted together.
    updateExtTypeList();
}

InputService::~InputService() = default;

System::Seam<InputService::ModuleTrust>& InputService::moduleTrust()
{
    // Without the trust store no reader plug-in is admitted; the constructor warns of those left out.
    static System::Seam<ModuleTrust> seam(System::SeamThread::Ui, [](const std::wstring&) { return false; });
    return seam;
}

std::wstring InputService::MakeMultiTrackFileName(const std::wstring& path, int track)
{
    // openFile undoes this encoding. For track 3 the name is ":3" followed by the path; openFile
    // reads name[1] minus '0' as the track and drops the first two characters.
    if (track == 0) {
        return path;
    }
    if (track < 0 || track > maxTrack) {
        throw System::Exception::fromMessage("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
    }
    return std::wstring(1, L':') + wchar_t(L'0' + track) + path;
}

void InputService::registerPlugin(const std::shared_ptr<InputPlugin>& plugin)
{
    // The lambda captures plugin by reference. registerMadePlugin calls it before returning, while
    // that reference is still live.
    registerMadePlugin([&] { return plugin; }, "class Plugin::InputPlugin");
}

void InputService::registerPlugin(const std::wstring& path)
{
    registerMadePlugin([&] { return std::shared_ptr<InputPlugin>(std::make_shared<ExternalInputPlugin>(path)); },
                       "class Plugin::ExternalInputPlugin");
}

void InputService::registerMadePlugin(const std::function<std::shared_ptr<InputPlugin>()>& make,
                                      const std::string& className)
{
    try {
        // A throw from make, the log call or loadSetting lands in the catch before push_back. The
        // reader is then never added, and registrationCount_ is not advanced, so the next reader
        // gets the same number.
        std::shared_ptr<InputPlugin> plugin = make();
        System::Log::infoW("Plugin::InputService::registerPlugin", L"register input plugin [%s]", plugin->name.c_str());
        // The registration number is passed to loadSetting. Readers registered earlier get smaller
        // numbers, which updateExtTypeList sorts first.
        plugin->loadSetting(registrationCount_);
        plugins_.push_back(std::move(plugin));
        ++registrationCount_;
    } catch (const std::exception& error) {
        System::ErrorReport::showError("failed to register input plugin. [%s]\n\n%s", className.c_str(), error.what());
    }
}

void InputService::updateExtTypeList()
{
    // The tables are cleared first, so a rebuild drops extension claims from readers that no
    // longer make them.
    videoExtList_.clear();
    audioExtList_.clear();
    imageExtList_.clear();
    // Equal priorities keep their registration order.
    std::stable_sort(plugins_.begin(), plugins_.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
    std::vector<std::wstring> videoOrder;
    std::vector<std::wstring> audioOrder;
    std::vector<std::wstring> imageOrder;
    for (const auto& plugin : plugins_) {
        for (const std::wstring& extension : plugin->getExtList()) {
            // A reader is added to every table whose flag it reports. A reader of both video and
            // images therefore appears in both the video and the image table.
            if (plugin->readsVideo()) {
                addToList(videoExtList_, videoOrder, extension, plugin, L"Video");
            }
            if (plugin->readsAudio()) {
                addToList(audioExtList_, audioOrder, extension, plugin, L"Audio");
            }
            if (plugin->readsImage()) {
                addToList(imageExtList_, imageOrder, extension, plugin, L"Image");
            }
        }
    }
    videoFileFilter_ = buildFilter(L"VideoFile", videoOrder);
    audioFileFilter_ = buildFilter(L"AudioFile", audioOrder);
    imageFileFilter_ = buildFilter(L"ImageFile", imageOrder);
}

std::shared_ptr<InputFile> InputService::openFile(const std::wstring& name, MediaType type)
{
    unsigned track = 0;
    std::wstring path = name;
    // With the track prefix, ":3a.avi" gives track 3 and path "a.avi". A bare ":" sets track to
    // ~0u, and a second character below '0' wraps the unsigned subtraction to a huge value; the
    // check against maxTrack below throws for both.
    if (!name.empty() && name[0] == L':') {
        track = name.size() < 2 ? ~0u : unsigned(name[1]) - unsigned(L'0');
        if (track > unsigned(maxTrack)) {
            throw System::Exception::fromMessageFormat(openPlace, "invalid track index.", L"%s", name.c_str());
        }
        path = name.substr(2);
    }
    System::Log::infoW(openPlace, L"open media file [%s]:%d", path.c_str(), int(track));

    // Only the video and audio tables are consulted here; the image table is not.
    const ExtList& list = type == MediaType::video ? videoExtList_ : audioExtList_;
    const auto readers = list.find(System::FileName::getExtension(path));
    if (readers == list.end()) {
        throw System::Exception::fromMessageFormat(openPlace, "not supported file.", L"%s", path.c_str());
    }
    // Readers are tried in priority order. A null result or an exception passes the file to the
    // next reader, so a reader can decline a file it cannot handle.
    for (const auto& reader : readers->second) {
        std::shared_ptr<InputFile> file;
        try {
            file = reader->open(path, int(track));
        } catch (const std::exception& error) {
            // A reader that throws has refused the file; the next one may read it.
            System::Log::warn(openPlace, "a reader refused the file: %s", error.what());
            continue;
        }
        if (!file) {
            continue;
        }
        // The plugin is set on the file before the type check, even when that check then throws.
        file->plugin = reader;
        // The first reader that returns a file decides the outcome. If that file lacks the
        // requested type, the call throws and no later reader is tried.
        if (!file->flags.test(typeFlag(type))) {
            throw System::Exception::fromMessageFormat(
                openPlace, type == MediaType::video ? "file is no video." : "file is no audio.", L"%s", path.c_str());
        }
        return file;
    }
    // This is reached when the extension is known but every reader declined or threw.
    throw System::Exception::fromMessageFormat(openPlace, "can not open file.", L"%s", path.c_str());
}

std::shared_ptr<InputFile> InputService::getInputFile(const std::wstring& name, MediaType type)
{
    if (name.empty()) {
        return nullptr;
    }
    try {
        const std::wstring key = makeCacheKey(name, type);
        // The factory runs only when the key is absent from the cache.
        auto file = fileHandleCache_.get(key, [&](FileHandleCache& cache) {
            auto opened = openFile(name, type);
            // Still images are kept by the image caches as pictures, not as open files.
            if (opened->frameNum > 1 || opened->hasAudio()) {
                cache.insertLocked(key, opened);
            }
            return opened;
        });
        // A file already cached under this key is checked against the type again before it is
        // returned.
        if (!file || !file->flags.test(typeFlag(type))) {
            return nullptr;
        }
        return file;
    } catch (const std::exception&) {
        // Logged where the error was made.
        return nullptr;
    }
}

std::shared_ptr<InputFile> InputService::getMediaFile(const std::wstring& name)
{
    // Video is tried first. A file that does not open as video is then looked up under its audio
    // key, so the two attempts are cached separately.
    if (auto file = getInputFile(name, MediaType::video)) {
        return file;
    }
    return getInputFile(name, MediaType::audio);
}

void InputService::clearFileCache()
{
    fileHandleCache_.clear();
}

void InputService::setFileHandleMax(int count)
{
    // fileHandleMax_ is the field behind the "FileHandleMax" setting, so the new value lands in
    // that setting as well as in the cache limit.
    fileHandleMax_ = count;
    fileHandleCache_.setLimit(count);
}

} // namespace Plugin
