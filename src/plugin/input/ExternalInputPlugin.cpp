/*
 * Wraps an input plug-in DLL's function table as an InputPlugin, and each handle it opens as an
 * InputFile. The constructor copies the table and its texts once. open then makes an
 * ExternalInputFile that shares ownership of the plug-in, opens a handle, picks tracks and checks
 * the reported formats before any read is allowed. Every call after the constructor goes through
 * call, which passes the plug-in's information text along, and is made while lock() holds the
 * plug-in's mutex, unless the table marks the plug-in concurrent. Reads fill a process-wide read
 * buffer under that buffer's mutex, then convert it into a new buffer for the caller.
 */
#include "plugin/input/ExternalInputPlugin.h"

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ImageLimits.h"
#include "media/WaveFileParse.h"
#include "plugin/input/ReadBuffers.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <mmreg.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Plugin {

namespace {

// Place names passed with each call, naming the method a failure is reported from.
constexpr char externalInitializePlace[] = "Plugin::ExternalInputPlugin::initializeExternalInputPlugin";
constexpr char externalOpenPlace[] = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
constexpr char externalClosePlace[] = "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile";
constexpr char externalVideoPlace[] = "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo";
constexpr char externalAudioPlace[] = "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio";
constexpr char timePlace[] = "Plugin::ExternalInputPlugin::ExternalInputFile::timeToFrame";

// Describes how the library finds the table (the exported GetInputPluginTable, cast as shown) and
// the places its loading and unloading report from.
const PluginLibrary::Kind inputKind{"GetInputPluginTable", "(INPUT_PLUGIN_TABLE* (*)())proc",
                                    "Plugin::ExternalInputPlugin::ExternalInputPlugin",
                                    "Plugin::ExternalInputPlugin::~ExternalInputPlugin"};

// The image format of a picture the plug-in delivers; 0 when we have no conversion for it.
int pictureFormat(uint32_t compression, int bits)
{
    // Maps a BITMAPINFOHEADER compression and bit count to a DXGI format. Uncompressed RGB takes
    // only 24 bits (BGRX) or 32 bits (BGRA). Any other depth gives DXGI_FORMAT_UNKNOWN, and any
    // other code gives 0; takeInfo refuses both through its format == 0 test.
    switch (compression) {
    case BI_RGB:
        return bits == 24 ? DXGI_FORMAT_B8G8R8X8_UNORM : bits == 32 ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_UNKNOWN;
    case mmioFOURCC('Y', 'U', 'Y', '2'):
        return DXGI_FORMAT_YUY2;
    case mmioFOURCC('P', 'A', '6', '4'):
        return DXGI_FORMAT_R16G16B16A16_UNORM;
    case mmioFOURCC('H', 'F', '6', '4'):
        return DXGI_FORMAT_R16G16B16A16_FLOAT;
    case mmioFOURCC('Y', 'C', '4', '8'):
        return DXGI_FORMAT_R16G16B16A16_SNORM;
    default:
        return 0;
    }
}

// Float audio must be 32-bit, while PCM may be 8, 16, 24 or 32. For example, a float tag with 16
// bits is refused.
bool isAudioBitDepth(int tag, int bits)
{
    return tag == WAVE_FORMAT_IEEE_FLOAT ? bits == 32 : bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// The name, filter and information start empty so the base builds no version text; they are filled
// from the plug-in's table below.
ExternalInputPlugin::ExternalInputPlugin(const std::wstring& path)
    : InputPlugin(L"", L"", {}), library_(path, inputKind)
{
    library_.copyTable(table_, externalInitializePlace, path);
    // The table's strings live in the plug-in's memory, so they are copied inside a guarded
    // library call.
    library_.call(
        [&] {
            name = copyTableText(table_.name);
            filter = copyTableFilter(table_.filter);
            information = copyTableText(table_.information);
        },
        "table", externalInitializePlace, path);
    // The filter's own terminator closes the list.
    filter.push_back(L'\0');
    // The reader's flags come from the table: video and audio from its flag bits, setting only
    // when func_config is present.
    flags.set(Flag::video, (table_.flag & INPUT_PLUGIN_FLAG_VIDEO) != 0);
    flags.set(Flag::audio, (table_.flag & INPUT_PLUGIN_FLAG_AUDIO) != 0);
    flags.set(Flag::setting, table_.func_config != nullptr);
    System::Log::verboseW(externalInitializePlace, L"[%s] INPUT_PLUGIN_TABLE.flag=%d video=%d audio=%d", name.c_str(),
                          int(table_.flag), readsVideo() ? 1 : 0, readsAudio() ? 1 : 0);
}

// The returned lock must be kept alive by the caller for as long as its plug-in calls run. An
// empty optional means no serialisation.
std::optional<std::unique_lock<std::mutex>> ExternalInputPlugin::lock()
{
    if (table_.flag & INPUT_PLUGIN_FLAG_CONCURRENT) {
        return std::nullopt;
    }
    return std::unique_lock(mutex_);
}

std::shared_ptr<InputFile> ExternalInputPlugin::open(const std::wstring& path, int track)
{
    // shared_from_this requires this plug-in to be owned by a shared_ptr. The file keeps the
    // plug-in alive through owner_ until the file's handle is closed.
    auto file = std::make_shared<ExternalInputFile>(shared_from_this());
    // When open fails after func_open gave a handle, dropping the file runs the destructor, which
    // closes that handle.
    return file->open(path, track) ? file : nullptr;
}

void ExternalInputPlugin::showSetting(HWND owner)
{
    // Without func_config there is nothing to show; the base's throwing version is not used.
    if (!table_.func_config) {
        return;
    }
    const auto held = lock();
    call([&] { return table_.func_config(owner, library_.getModule()); }, "table.func_config",
         "Plugin::ExternalInputPlugin::showSetting");
}

ExternalInputPlugin::ExternalInputFile::~ExternalInputFile()
{
    // Only a handle that func_open actually returned is closed.
    if (!handle_) {
        return;
    }
    try {
        // Both taking the lock and the guarded call sit inside try, so any exception is logged and
        // never leaves the destructor.
        const auto held = owner_->lock();
        owner_->call([&] { return owner_->table_.func_close(handle_); }, "table.func_close", externalClosePlace);
    } catch (const std::exception& error) {
        // A crash on the way out is reported, never thrown from here.
        System::Log::error(externalClosePlace, "%s", error.what());
    }
}

bool ExternalInputPlugin::ExternalInputFile::open(const std::wstring& path, int track)
{
    const INPUT_PLUGIN_TABLE& table = owner_->table_;
    const auto held = owner_->lock();
    handle_ = owner_->call([&] { return table.func_open(path.c_str()); }, "table.func_open", externalOpenPlace);
    if (!handle_) {
        return false;
    }
    // Tracks are chosen only for plug-ins that declare multi-track, video first, then audio. For
    // others, videoTrackNum and audioTrackNum stay 0.
    if (table.flag & INPUT_PLUGIN_FLAG_MULTI_TRACK) {
        flags.set(Flag::multiTrack);
        if (!selectTrack(0, track, videoTrackNum) || !selectTrack(1, track, audioTrackNum)) {
            return false;
        }
    }
    // Zeroed before func_info_get, as the record's contract expects.
    INPUT_INFO info{};
    if (!owner_->call([&] { return table.func_info_get(handle_, &info); }, "table.func_info_get", externalOpenPlace)) {
        return false;
    }
    // The formats live in the plug-in's memory: read them inside a guarded call.
    if (!owner_->call([&] { return takeInfo(info); }, "table.func_info_get", externalOpenPlace)) {
        return false;
    }
    // Logging counts: a stream the file lacks counts 0, and a present stream with no track count
    // (single-track) counts 1.
    const auto trackCount = [&](bool present, int count) { return !present ? 0 : count == 0 ? 1 : count; };
    System::Log::verboseW(externalOpenPlace, L"[%s] INPUT_INFO.flag=%d video=%d audio=%d multitrack=%d time2frame=%d",
                          owner_->name.c_str(), int(info.flag), trackCount(hasVideo(), videoTrackNum),
                          trackCount(hasAudio(), audioTrackNum), flags.test(Flag::multiTrack) ? 1 : 0,
                          flags.test(Flag::timeToFrame) ? 1 : 0);
    return true;
}

bool ExternalInputPlugin::ExternalInputFile::selectTrack(int type, int requested, int& count)
{
    const INPUT_PLUGIN_TABLE& table = owner_->table_;
    // Index -1 asks how many tracks the type has. A negative answer fails the open; zero tracks
    // succeeds without choosing one.
    count = owner_->call([&] { return table.func_set_track(handle_, type, -1); }, "table.func_set_track",
                         externalOpenPlace);
    if (count < 0) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // Clamps the request into range. With 3 tracks, a request of 5 picks 2 and a request of -1
    // picks 0. Success needs the plug-in to answer with that same index.
    const int index = std::min(count - 1, std::max(requested, 0));
    return owner_->call([&] { return table.func_set_track(handle_, type, index); }, "table.func_set_track",
                        externalOpenPlace) == index;
}

bool ExternalInputPlugin::ExternalInputFile::takeInfo(const INPUT_INFO& info)
{
    if (info.flag & INPUT_INFO_FLAG_VIDEO) {
        // Video needs a header pointer, a frame count of zero or more, and a positive rate and
        // scale.
        if (!info.format || info.n < 0 || info.rate <= 0 || info.scale <= 0) {
            return false;
        }
        BITMAPINFOHEADER header;
        std::memcpy(&header, info.format, sizeof(header));
        format = pictureFormat(header.biCompression, header.biBitCount);
        // LONG's minimum is refused before std::abs, which has no positive counterpart for it. A
        // negative height marks top-down rows, and only its size is kept.
        if (format == 0 || header.biWidth <= 0 || header.biHeight == std::numeric_limits<LONG>::min() ||
            !Media::isImageSizeAllowed(uint64_t(header.biWidth), uint64_t(std::abs(header.biHeight)))) {
            return false;
        }
        // Fields are set only after every check passes, so a refused stream leaves the file's
        // video fields untouched.
        flags.set(Flag::video);
        frameNum = info.n;
        rate = info.rate;
        scale = info.scale;
        width = header.biWidth;
        height = std::abs(header.biHeight);
    }
    if (info.flag & INPUT_INFO_FLAG_AUDIO) {
        if (!info.audio_format || info.audio_n < 0) {
            return false;
        }
        WAVEFORMATEX wave;
        // Only the PCMWAVEFORMAT part is copied, so cbSize is never read.
        std::memcpy(&wave, info.audio_format, sizeof(PCMWAVEFORMAT));
        // Accepts PCM or IEEE float with a matching depth, 1 to Media::maxWaveChannels channels,
        // and a rate from 1 to Media::maxWaveSampleRate.
        if ((wave.wFormatTag != WAVE_FORMAT_PCM && wave.wFormatTag != WAVE_FORMAT_IEEE_FLOAT) ||
            !isAudioBitDepth(wave.wFormatTag, wave.wBitsPerSample) || wave.nChannels == 0 ||
            wave.nChannels > Media::maxWaveChannels || wave.nSamplesPerSec == 0 ||
            wave.nSamplesPerSec > uint32_t(Media::maxWaveSampleRate)) {
            return false;
        }
        flags.set(Flag::audio);
        sampleNum = info.audio_n;
        formatTag = wave.wFormatTag;
        bitsPerSample = wave.wBitsPerSample;
        channels = wave.nChannels;
        sampleRate = int(wave.nSamplesPerSec);
    }
    if (info.flag & INPUT_INFO_FLAG_TIME_TO_FRAME) {
        flags.set(Flag::timeToFrame);
    }
    return true;
}

std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(int frame)
{
    if (!hasVideo()) {
        return nullptr;
    }
    // Lock order as in the class: the shared read buffer's mutex first, then the plug-in's.
    Cache::VideoReadBuffer& buffer = Cache::VideoReadBuffer::get();
    std::lock_guard bufferLock(buffer.mutex);
    BITMAPINFOHEADER header{};
    // The header gives biSizeImage for the file's format and size; the buffer is grown to it
    // before the plug-in writes there.
    Media::ImageBuffer::getBitmapInfoHeader(header, DXGI_FORMAT(format), uint32_t(width), uint32_t(height));
    buffer.image.pixels.allocMemory(header.biSizeImage);
    void* data = buffer.image.pixels.data();
    {
        // The plug-in lock is scoped to the read alone; conversion runs without it but still under
        // the buffer's lock.
        const auto held = owner_->lock();
        owner_->call([&] { return owner_->table_.func_read_video(handle_, frame, data); }, "table.func_read_video",
                     externalVideoPlace);
    }
    // A new image for each read, so the shared buffer can be reused once this returns.
    auto image = Media::ImageBuffer::create(DXGI_FORMAT(format), uint32_t(width), uint32_t(height));
    image->convertFrom(header, data);
    return image;
}

std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(int block)
{
    if (!hasAudio()) {
        return nullptr;
    }
    Cache::AudioReadBuffer& buffer = Cache::AudioReadBuffer::get();
    std::lock_guard bufferLock(buffer.mutex);
    Media::InputAudioData& audio = buffer.audio;
    // Fills the buffer with the file's format and one second of zeros. Whatever the plug-in does
    // not write stays silent.
    prepareAudioBlock(audio);
    void* data = audio.data.data();
    // Block n starts at n seconds. For example, block 3 at 48000 Hz starts at sample 144000 and
    // asks for 48000 samples.
    const int64_t start = int64_t(block) * sampleRate;
    // A block past what an int addresses is silence.
    if (start >= 0 && start <= std::numeric_limits<int32_t>::max()) {
        const auto held = owner_->lock();
        owner_->call([&] { return owner_->table_.func_read_audio(handle_, int32_t(start), sampleRate, data); },
                     "table.func_read_audio", externalAudioPlace);
    }
    // Built from the buffer while its lock is still held.
    return std::make_shared<Media::AudioBlockBuffer>(audio);
}

int ExternalInputPlugin::ExternalInputFile::timeToFrame(double time)
{
    // Without the info flag, the base's rate and scale arithmetic answers.
    if (!flags.test(Flag::timeToFrame)) {
        return InputFile::timeToFrame(time);
    }
    const auto held = owner_->lock();
    return owner_->call([&] { return owner_->table_.func_time_to_frame(handle_, time); }, "table.func_time_to_frame",
                        timePlace);
}

} // namespace Plugin
