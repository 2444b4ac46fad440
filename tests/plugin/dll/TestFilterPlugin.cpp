// A filter plug-in for the host's tests. The build defines pick its table; SetTestMode picks
// what its video and audio functions do.
#include "plugin/filter/FilterPluginTable.h"

#include <windows.h>

namespace {

enum Mode { Invert = 0, PassThrough = 1, AnswerFalse = 2, Resize = 3, Crash = 4, Oversize = 5 };

int mode = Invert;

FILTER_ITEM_TRACK trackItem{L"track", L"強さ", 0.5, 0.0, 10.0, 0.1};
FILTER_ITEM_CHECK checkItem{L"check", L"反転", true};
FILTER_ITEM_COLOR colorItem{L"color", L"色", 0x123456};
FILTER_ITEM_SELECT_ITEM choices[]{{L"小", 1}, {L"大", 2}, {nullptr, 0}};
FILTER_ITEM_SELECT selectItem{L"select", L"大きさ", 2, choices};
FILTER_ITEM_FILE fileItem{L"file", L"画像", L"%AppData%\\image.png", L"Image (*.png;*.bmp)\0*.png;*.bmp\0\0"};
#ifdef BAD_ITEM
FILTER_ITEM_TRACK sliderItem{L"slider", L"bad", 0, 0, 1, 1};
void* items[]{&trackItem, &sliderItem, nullptr};
#else
void* items[]{&trackItem, &checkItem, &colorItem, &selectItem, &fileItem, nullptr};
#endif

// The last picture the plug-in saw through get_image, for the resize case.
unsigned char seen[16 * 16 * 4];

// The object record of the last call.
FILTER_OBJECT_INFO lastObject{};

bool procVideo(const FILTER_PROC_VIDEO* video)
{
    lastObject = *video->object;
    const int width = video->object->width;
    const int height = video->object->height;
    switch (mode) {
    case PassThrough:
        return true;
    case AnswerFalse:
        return false;
    case Crash:
        *static_cast<volatile int*>(nullptr) = 1;
        return true;
    case Oversize: {
        // Sizes whose bytes pass 32 bits; the host must refuse them before it reads a byte.
        unsigned char pixels[4]{};
        video->set_image(pixels, 32768, 32768);
        video->set_image(pixels, 0x7fffffff, 0x7fffffff);
        return true;
    }
    case Resize: {
        unsigned char pixels[2 * 1 * 4]{255, 0, 0, 255, 0, 0, 255, 128};
        video->set_image(pixels, 2, 1);
        // A picture set during the call is what get_image returns afterwards.
        video->get_image(seen);
        video->set_image(seen, video->object->width, video->object->height);
        return true;
    }
    default: {
        if (width * height > 16 * 16) {
            return false;
        }
        unsigned char pixels[16 * 16 * 4];
        video->get_image(pixels);
        for (int i = 0; i < width * height; ++i) {
            for (int c = 0; c < 3; ++c) {
                pixels[i * 4 + c] = static_cast<unsigned char>(255 - pixels[i * 4 + c]);
            }
        }
        video->set_image(pixels, width, height);
        return true;
    }
    }
}

bool procAudio(const FILTER_PROC_AUDIO* audio)
{
    float samples[64];
    const int count = audio->object->sample_num < 64 ? audio->object->sample_num : 64;
    if (mode == PassThrough) {
        return true;
    }
    // The second channel, doubled, into the first; an input plug-in fills the first only.
    audio->get_sample_data(samples, 1);
    for (int i = 0; i < count; ++i) {
        samples[i] = samples[i] * 2 + (mode == Resize ? 1.0f : 0.0f);
    }
    audio->set_sample_data(samples, 0);
    return true;
}

#if defined(BAD_FLAG)
constexpr int32_t flag = FILTER_PLUGIN_FLAG_INPUT;
#elif defined(INPUT_OBJECT)
constexpr int32_t flag = FILTER_PLUGIN_FLAG_VIDEO | FILTER_PLUGIN_FLAG_INPUT;
#else
constexpr int32_t flag = FILTER_PLUGIN_FLAG_VIDEO | FILTER_PLUGIN_FLAG_AUDIO;
#endif

#ifdef INPUT_OBJECT
constexpr const wchar_t* name = L"test input plugin";
constexpr const wchar_t* label = nullptr;
#else
constexpr const wchar_t* name = L"test filter plugin";
constexpr const wchar_t* label = L"テスト";
#endif

FILTER_PLUGIN_TABLE table{flag, name, label, L"test filter plugin information", items, &procVideo, &procAudio};

} // namespace

extern "C" {

__declspec(dllexport) FILTER_PLUGIN_TABLE* GetFilterPluginTable()
{
    return &table;
}

__declspec(dllexport) void GetLastObject(FILTER_OBJECT_INFO* object)
{
    *object = lastObject;
}

__declspec(dllexport) void SetTestMode(int newMode)
{
    mode = newMode;
}
}
