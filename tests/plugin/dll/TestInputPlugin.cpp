// An input plug-in for the host's tests: any "*.tst" file is 4x2 video of 10 frames and 16-bit
// stereo sound at 1000 Hz. The build defines pick a variant: MULTI_TRACK (3 audio tracks whose
// samples are the track number), PARTIAL_AUDIO (fills half of each read), BAD_PICTURE (16-bit
// RGB) and CRASH (reading a frame and closing a file fault).
#include "plugin/input/InputPluginTable.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr int frames = 10;
constexpr int width = 4;
constexpr int height = 2;
constexpr int sampleRate = 1000;
constexpr int samples = 2500;

struct File {
    int audioTrack = 0;
};

BITMAPINFOHEADER picture{sizeof(BITMAPINFOHEADER),
                         width,
                         height,
                         1,
#ifdef BAD_PICTURE
                         16,
#else
                         24,
#endif
                         BI_RGB,
                         0,
                         0,
                         0,
                         0,
                         0};
WAVEFORMATEX sound{WAVE_FORMAT_PCM, 2, sampleRate, sampleRate * 4, 4, 16, 0};

void* openFile(const wchar_t* path)
{
    const size_t length = std::wcslen(path);
    return length > 4 && std::wcscmp(path + length - 4, L".tst") == 0 ? new File : nullptr;
}

bool closeFile(void* handle)
{
#ifdef CRASH
    *static_cast<volatile int*>(nullptr) = 1;
#endif
    delete static_cast<File*>(handle);
    return true;
}

bool getInfo(void*, INPUT_INFO* info)
{
    info->flag = INPUT_INFO_FLAG_VIDEO | INPUT_INFO_FLAG_AUDIO;
    info->rate = 30;
    info->scale = 1;
    info->n = frames;
    info->format = &picture;
    info->format_size = sizeof(picture);
    info->audio_n = samples;
    info->audio_format = &sound;
    info->audio_format_size = sizeof(sound);
    return true;
}

// B = frame, G = 10 x column, R = 20 x row from the top; rows bottom-up, 12 bytes each.
int readVideo(void*, int frame, void* buffer)
{
#ifdef CRASH
    *static_cast<volatile int*>(nullptr) = frame;
#endif
    auto* out = static_cast<unsigned char*>(buffer);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = out + row * 12 + x * 3;
            pixel[0] = static_cast<unsigned char>(frame);
            pixel[1] = static_cast<unsigned char>(10 * x);
            pixel[2] = static_cast<unsigned char>(20 * y);
        }
    }
    return width * height * 3;
}

// Left = the sample's index, right = the audio track; nothing past the end.
int readAudio(void* handle, int start, int length, void* buffer)
{
    auto* out = static_cast<short*>(buffer);
    int count = start < samples ? (samples - start < length ? samples - start : length) : 0;
#ifdef PARTIAL_AUDIO
    count /= 2;
#endif
    for (int i = 0; i < count; ++i) {
        out[2 * i] = static_cast<short>(start + i);
        out[2 * i + 1] = static_cast<short>(static_cast<File*>(handle)->audioTrack);
    }
    return count;
}

int setTrack(void* handle, int type, int index)
{
    const int tracks = type == 0 ? 1 : 3;
    if (index < 0) {
        return tracks;
    }
    if (type == 1) {
        static_cast<File*>(handle)->audioTrack = index;
    }
    return index < tracks ? index : -1;
}

int timeToFrame(void*, double time)
{
    return static_cast<int>(time * 1000);
}

INPUT_PLUGIN_TABLE table{
#ifdef MULTI_TRACK
    INPUT_PLUGIN_FLAG_VIDEO | INPUT_PLUGIN_FLAG_AUDIO | INPUT_PLUGIN_FLAG_MULTI_TRACK,
#else
    INPUT_PLUGIN_FLAG_VIDEO | INPUT_PLUGIN_FLAG_AUDIO,
#endif
    L"test input plugin",
    L"TestFile (*.tst)\0*.tst\0\0",
    L"test input plugin version 1",
    openFile,
    closeFile,
    getInfo,
    readVideo,
    readAudio,
    nullptr,
    setTrack,
    timeToFrame,
};

} // namespace

extern "C" __declspec(dllexport) INPUT_PLUGIN_TABLE* GetInputPluginTable()
{
    return &table;
}
