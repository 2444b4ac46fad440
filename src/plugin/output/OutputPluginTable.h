#pragma once

// The records an output plug-in ("*.svo2") and the host exchange, in the Windows x64 layout
// (8-byte pointers, UTF-16 strings). Plug-ins include this header as it is; the host checks the
// sizes below so that a change of layout cannot go unnoticed.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

extern "C" {

// Valid during one call of func_output; the callbacks may be called only from inside it.
struct OUTPUT_INFO {
    int32_t flag; // 3: video and audio
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t scale;
    int32_t frame_count;
    int32_t audio_rate;
    int32_t audio_channels;
    int32_t sample_count;
    const wchar_t* save_file;
    // Frame from the start of the range; code 0 (24-bit BGR DIB), "YUY2", "YC48", "PA64", "HF64"
    // as four-character codes. The memory stays valid until the next call.
    void* (*func_read_frame)(int32_t frame, uint32_t code);
    // First sample from the start of the range; tag 1 (16-bit PCM) or 3 (float), stereo.
    void* (*func_read_samples)(int32_t first, int32_t count, int32_t* read, uint32_t tag);
    bool (*func_check_abort)();
    void (*func_show_remaining)(int32_t done, int32_t total);
    void (*func_set_preread)(int32_t video, int32_t audio);
};

struct OUTPUT_PLUGIN_TABLE {
    int32_t flag;
    const wchar_t* name;
    // Pairs of display text and patterns, NUL-separated, ended by a double NUL.
    const wchar_t* filter;
    const wchar_t* information;
    bool (*func_output)(OUTPUT_INFO* info);
    bool (*func_config)(HWND window, HINSTANCE instance);
    const wchar_t* (*func_get_config_text)();
};

static_assert(sizeof(void*) != 8 || sizeof(OUTPUT_INFO) == 88, "OUTPUT_INFO layout");
static_assert(sizeof(void*) != 8 || sizeof(OUTPUT_PLUGIN_TABLE) == 56, "OUTPUT_PLUGIN_TABLE layout");
static_assert(sizeof(void*) != 8 || offsetof(OUTPUT_INFO, save_file) == 40, "OUTPUT_INFO layout");

} // extern "C"
