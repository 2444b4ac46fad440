#pragma once

#include "system/Config.h"
#include "system/Flags.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Media {
class AudioBlockBuffer;
class ImageBuffer;
struct InputAudioData;
} // namespace Media

namespace Plugin {

class InputPlugin;

// The kind of media a caller asks of a file.
enum class MediaType : int { video = 1, audio = 2 };

// One opened media file, shared through the input service's open-file cache by every cache,
// effect and command that reads it. Each reader guards its own reading (through the process-wide
// read buffers), so any thread may read.
class InputFile {
public:
    enum class Flag : uint32_t { video = 1, audio = 2, multiTrack = 4, timeToFrame = 8 };
    using Flags = System::Flags<Flag>;

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    virtual ~InputFile() = default;

    // A new picture of the frame; the base throws "not implement.".
    virtual std::shared_ptr<Media::ImageBuffer> readVideo(int frame);
    // Samples block x sampleRate up to one second on; the base throws "not implement.".
    virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block);
    // rate x time / scale rounded half away from zero, then clamped to 0 .. frameNum - 1 where the
    // upper bound wins: a file without frames answers -1.
    virtual int timeToFrame(double time);

    // Gives the read buffer's audio this file's format and one second of silence to fill; answers
    // the second's size in bytes.
    uint32_t prepareAudioBlock(Media::InputAudioData& audio) const;

    bool hasVideo() const { return flags.test(Flag::video); }
    bool hasAudio() const { return flags.test(Flag::audio); }

    std::shared_ptr<InputPlugin> plugin;
    Flags flags;

    int frameNum = 0;
    // The DXGI format of the decoded pictures (87 BGRA, 88 BGRX, 107 YUY2, ...).
    int format = 0;
    int width = 0;
    int height = 0;
    int rate = 0;
    int scale = 0;
    int videoTrackNum = 0;

    int64_t sampleNum = 0;
    int formatTag = 0;
    int bitsPerSample = 0;
    int channels = 0;
    int sampleRate = 0;
    int audioTrackNum = 0;
};

// A media reader: a built-in one or an input plug-in DLL. Registered on the UI thread while the
// input service is built; `open` runs on whichever thread asks the service for a file.
class InputPlugin {
public:
    enum class Flag : uint32_t { video = 1, audio = 2, setting = 4, image = 8 };
    using Flags = System::Flags<Flag>;

    // filter: display text and pattern pairs, each ending in NUL, then the closing NUL.
    InputPlugin(std::wstring name, std::wstring filter, Flags flags);
    InputPlugin(const InputPlugin&) = delete;
    InputPlugin& operator=(const InputPlugin&) = delete;
    virtual ~InputPlugin();

    // Empty when this reader does not read the file; may throw, which the service takes as a
    // refusal too.
    virtual std::shared_ptr<InputFile> open(const std::wstring& path, int track) = 0;
    // The base throws "not implement.".
    virtual void showSetting(HWND owner);

    // "ext" split at ',' (empty pieces kept) when set, else the filter's lower-case extensions.
    std::vector<std::wstring> getExtList() const;
    // Stores "" when the text is empty or the filter's own list, else the text.
    void setExtList(const std::wstring& text);
    // Binds the "Input." + name section to the main settings file (loaded now, written back when
    // the reader goes), with the registration number as default priority. Without a settings
    // service the defaults are taken.
    void loadSetting(int defaultPriority);

    bool readsVideo() const { return flags.test(Flag::video); }
    bool readsAudio() const { return flags.test(Flag::audio); }
    bool readsImage() const { return flags.test(Flag::image); }

    std::wstring name;
    std::wstring filter;
    std::wstring information;
    Flags flags;
    int priority = 0;
    std::wstring ext;

protected:
    // Makes a File and opens the path, its variables expanded, with it. A file that does not
    // parse (open throws; the error has been logged) is refused like one open answers false for.
    template <typename File> static std::shared_ptr<InputFile> openWith(const std::wstring& path)
    {
        auto file = std::make_shared<File>();
        try {
            if (file->open(expandPath(path))) {
                return file;
            }
        } catch (const std::exception&) {
        }
        return nullptr;
    }

private:
    static std::wstring expandPath(const std::wstring& path);
    std::wstring getDefaultExtText() const;

    std::unique_ptr<System::Config::Section> section_;
    std::unique_ptr<System::Config::Int> priorityParameter_;
    std::unique_ptr<System::Config::String> extParameter_;
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Plugin
