/*
 * Wraps an output plug-in library: the constructor copies its table and takes name, filter,
 * information and flags from it, and createOutputFile asks for a target path. save fills
 * OUTPUT_INFO and calls the plug-in's func_output, which calls back through the static functions
 * readFrame, readSamples, checkAbort, showRemaining and setPreRead. These reach the running export
 * through currentExport, set only while save runs, and return pointers into picture_ or samples_,
 * which the next call of the same kind overwrites.
 */
#include "plugin/output/ExternalOutputPlugin.h"

#include "plugin/output/OutputService.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/ScopeExit.h"

#include <commdlg.h>

#include <atomic>
#include <cstring>

namespace Plugin {

namespace {

constexpr const char* initializePlace = "Plugin::ExternalOutputPlugin::initializeExternalOutputPlugin";
constexpr const char* savePlace = "Plugin::ExternalOutputFile::save";
constexpr const char* readFramePlace = "Plugin::ExternalOutputFile::readFrame";
constexpr const char* readSamplesPlace = "Plugin::ExternalOutputFile::readSamples";

const PluginLibrary::Kind outputKind{"GetOutputPluginTable", "(OUTPUT_PLUGIN_TABLE * (*)())proc",
                                     "Plugin::ExternalOutputPlugin::ExternalOutputPlugin",
                                     "Plugin::ExternalOutputPlugin::~ExternalOutputPlugin"};

constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    // Puts the first character in the low byte: 'Y', 'U', 'Y', '2' lies in memory as "YUY2".
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr int32_t maxPreRead = 32;

// Only one external export runs at a time; set for the duration of func_output.
std::atomic<ExternalOutputFile*> currentExport{nullptr};

// Code 0 asks for the plain bitmap layout; an unknown code returns false and leaves format
// unchanged.
bool findFrameFormat(uint32_t code, DXGI_FORMAT& format)
{
    switch (code) {
    case 0:
        format = DXGI_FORMAT_B8G8R8X8_UNORM;
        return true;
    case fourCC('Y', 'U', 'Y', '2'):
        format = DXGI_FORMAT_YUY2;
        return true;
    case fourCC('Y', 'C', '4', '8'):
        format = DXGI_FORMAT_R16G16B16A16_SNORM;
        return true;
    case fourCC('P', 'A', '6', '4'):
        format = DXGI_FORMAT_R16G16B16A16_UNORM;
        return true;
    case fourCC('H', 'F', '6', '4'):
        format = DXGI_FORMAT_R16G16B16A16_FLOAT;
        return true;
    default:
        return false;
    }
}

} // namespace

ExternalOutputPlugin::ExternalOutputPlugin(const std::wstring& path)
    : OutputPlugin(L"", L"", L"", {}), library_(path, outputKind)
{
    library_.copyTable(table_, initializePlace, path);
    std::wstring name;
    std::wstring filter;
    std::wstring information;
    library_.call(
        [&] {
            name = copyTableText(table_.name);
            filter = copyTableFilter(table_.filter);
            information = copyTableText(table_.information);
        },
        "table", initializePlace, path);
    // The filter's own terminator closes the list.
    filter.push_back(L'\0');
    setTexts(std::move(name), std::move(filter), std::move(information));
    // Only the video and audio bits of the table's flag are kept; hasSetting follows whether
    // func_config exists.
    setFlags(Flags::fromBits(table_.flag & Flags{Flag::video, Flag::audio}.bits())
                 .set(Flag::hasSetting, table_.func_config != nullptr));
}

std::shared_ptr<OutputFile> ExternalOutputPlugin::createOutputFile(OutputService& service)
{
    OutputUi& ui = service.getUi();
    std::wstring path;
    // A cancelled dialog gives no file; the plug-in is passed to the dialog only when it has
    // settings.
    if (!ui.showSaveFileDialog(path, getFilter(), getName(), getFlags().test(Flag::hasSetting) ? this : nullptr, true,
                               OFN_OVERWRITEPROMPT)) {
        return {};
    }
    return std::make_shared<ExternalOutputFile>(service.getContext(), path, *this);
}

void ExternalOutputPlugin::showSetting(HWND owner)
{
    if (table_.func_config == nullptr) {
        return;
    }
    const HMODULE module = library_.getModule();
    library_.call([&] { return table_.func_config(owner, module); }, "table.func_config",
                  "Plugin::ExternalOutputPlugin::showSetting", getInformation());
}

std::wstring ExternalOutputPlugin::getSettingText()
{
    if (table_.func_get_config_text == nullptr) {
        return {};
    }
    return library_.call([&] { return copyTableText(table_.func_get_config_text()); }, "table.func_get_config_text",
                         "Plugin::ExternalOutputPlugin::getSettingText", getInformation());
}

ExternalOutputFile::ExternalOutputFile(const ExportContext& context, std::wstring fileName,
                                       ExternalOutputPlugin& plugin)
    : OutputFile(context, std::move(fileName), true), plugin_(plugin)
{
}

bool ExternalOutputFile::save()
{
    currentExport = this;
    // Cleared on every exit, including a throw from the plug-in call, so a callback arriving later
    // finds no export.
    const System::ScopeExit leave([] { currentExport = nullptr; });
    // Pre-reads of 4 frames until the plug-in asks otherwise through setPreRead.
    setVideoPreRead(4);
    setAudioPreRead(4);
    const ExportScene& scene = getScene();
    OUTPUT_INFO info{};
    info.flag = 3;
    info.width = scene.width;
    info.height = scene.height;
    info.rate = scene.rate;
    info.scale = scene.scale;
    info.frame_count = getRange().frameCount;
    info.audio_rate = scene.audioRate;
    info.audio_channels = 2;
    // Passes the low 32 bits of the range's sample count.
    info.sample_count = int32_t(uint32_t(uint64_t(getRange().sampleCount)));
    info.save_file = getFileName().c_str();
    info.func_read_frame = &readFrame;
    info.func_read_samples = &readSamples;
    info.func_check_abort = &checkAbort;
    info.func_show_remaining = &showRemaining;
    info.func_set_preread = &setPreRead;
    const bool written = plugin_.getLibrary().call([&] { return plugin_.getTable().func_output(&info); },
                                                   "table.func_output", savePlace, plugin_.getInformation());
    // A false return from func_output is recorded as the export's failure.
    if (!written) {
        setFailure(L"the output plugin reported a failure.");
    }
    return written;
}

void* ExternalOutputFile::readFrame(int32_t frame, uint32_t code)
{
    ExternalOutputFile* file = currentExport.load();
    // A call outside save gets no picture.
    if (file == nullptr) {
        return nullptr;
    }
    return file->readFrameBuffer(frame, code);
}

void* ExternalOutputFile::readFrameBuffer(int32_t frame, uint32_t code)
{
    const ExportScene& scene = getScene();
    // A cleared picture is as large as the largest format, so that a plug-in that reads what it
    // expects for any code stays inside it.
    const uint64_t largest = uint64_t(std::max(scene.width, 0)) * uint64_t(std::max(scene.height, 0)) * 8;
    const auto cleared = [&]() -> void* {
        try {
            // If even this allocation fails, the plug-in gets null.
            picture_.allocMemory(uint32_t(std::min<uint64_t>(largest, UINT32_MAX)));
        } catch (const std::exception&) {
            return nullptr;
        }
        std::memset(picture_.data(), 0, picture_.size());
        return picture_.data();
    };
    try {
        DXGI_FORMAT format{};
        if (!findFrameFormat(code, format)) {
            System::Log::warn(readFramePlace, "invalid video format.");
            return cleared();
        }
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, format, uint32_t(scene.width), uint32_t(scene.height));
        // The plug-in's frame counts from the range start; the sum is clamped into int so that a
        // large index cannot wrap.
        const auto image = getVideoFrame(
            int(std::clamp<int64_t>(int64_t(getRange().startFrame) + frame, INT32_MIN, INT32_MAX)), format, true);
        if (!image) {
            System::Log::warn(readFramePlace, "getVideo() failed.");
            return cleared();
        }
        // Sized for the requested format; an image of another size leaves the picture zeroed.
        picture_.allocMemory(header.biSizeImage);
        std::memset(picture_.data(), 0, picture_.size());
        if (image->width == uint32_t(scene.width) && image->height == uint32_t(scene.height)) {
            image->convertTo(header, picture_.data());
        }
        // The pointer stays valid until the next readFrame call.
        return picture_.data();
    } catch (const std::exception& error) {
        System::Log::warn(readFramePlace, "%s", error.what());
        return cleared();
    }
}

void* ExternalOutputFile::readSamples(int32_t first, int32_t count, int32_t* read, uint32_t tag)
{
    ExternalOutputFile* file = currentExport.load();
    if (file == nullptr) {
        if (read != nullptr) {
            *read = 0;
        }
        return nullptr;
    }
    return file->readSampleBuffer(first, count, read, tag);
}

void* ExternalOutputFile::readSampleBuffer(int32_t first, int32_t count, int32_t* read, uint32_t tag)
{
    samples_.sampleCount = 0;
    try {
        // No more than the range holds is ever allocated.
        const int64_t available = getRange().sampleCount - int64_t(first);
        // Only tags 1 and 3, a non-negative first and a positive count read anything, and the
        // count is cut to what remains: with sampleCount 1000, first 990 and count 50, 10 samples
        // are read.
        if ((tag == 1 || tag == 3) && first >= 0 && count > 0 && available > 0) {
            readAudio(samples_, getRange().startSample + first, std::min<int64_t>(count, available), int(tag));
        }
    } catch (const std::exception& error) {
        System::Log::warn(readSamplesPlace, "%s", error.what());
        samples_.sampleCount = 0;
    }
    if (read != nullptr) {
        *read = int32_t(samples_.sampleCount);
    }
    // No samples give null and a read count of 0.
    return samples_.sampleCount != 0 ? samples_.data.data() : nullptr;
}

bool ExternalOutputFile::checkAbort()
{
    ExternalOutputFile* file = currentExport.load();
    // False when no export is running.
    return file != nullptr && file->isAborted();
}

void ExternalOutputFile::showRemaining(int32_t done, int32_t total)
{
    if (ExternalOutputFile* file = currentExport.load()) {
        // Negative values count as 0.
        file->progress.done = uint32_t(std::max(done, 0));
        file->progress.total = uint32_t(std::max(total, 0));
    }
}

void ExternalOutputFile::setPreRead(int32_t video, int32_t audio)
{
    if (ExternalOutputFile* file = currentExport.load()) {
        try {
            // The caches keep this many rendered frames: a plug-in cannot make them hold a scene.
            file->setVideoPreRead(std::min(video, maxPreRead));
            file->setAudioPreRead(std::min(audio, maxPreRead));
        } catch (const std::exception&) {
            // Nothing reaches the plug-in.
        }
    }
}

} // namespace Plugin
