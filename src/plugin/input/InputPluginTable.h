#pragma once

// The records an input plug-in ("*.svi2") and the host exchange, in the Windows x64 layout
// (8-byte pointers, UTF-16 strings, 32-bit int). Plug-ins include this header as it is; the
// host checks the offsets below so that a change of layout cannot go unnoticed.

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum {
    INPUT_PLUGIN_FLAG_VIDEO = 1,
    INPUT_PLUGIN_FLAG_AUDIO = 2,
    // Its functions may be called from several threads at once.
    INPUT_PLUGIN_FLAG_CONCURRENT = 0x10,
    // Its files may hold several tracks, chosen through func_set_track.
    INPUT_PLUGIN_FLAG_MULTI_TRACK = 0x20,
};

enum {
    INPUT_INFO_FLAG_VIDEO = 1,
    INPUT_INFO_FLAG_AUDIO = 2,
    INPUT_INFO_FLAG_TIME_TO_FRAME = 0x10,
};

// Filled by func_info_get into a record the host has zeroed. format points at a
// BITMAPINFOHEADER, audio_format at a WAVEFORMATEX, both in the plug-in's memory.
struct INPUT_INFO {
    int32_t flag;
    int32_t rate;
    int32_t scale;
    int32_t n;
    const void* format;
    int32_t format_size;
    int32_t audio_n;
    const void* audio_format;
    int32_t audio_format_size;
};

struct INPUT_PLUGIN_TABLE {
    int32_t flag;
    const wchar_t* name;
    // Pairs of display text and patterns, NUL-separated, ended by a double NUL.
    const wchar_t* filter;
    const wchar_t* information;
    void* (*func_open)(const wchar_t* file);
    bool (*func_close)(void* handle);
    bool (*func_info_get)(void* handle, INPUT_INFO* info);
    int32_t (*func_read_video)(void* handle, int32_t frame, void* buffer);
    int32_t (*func_read_audio)(void* handle, int32_t start, int32_t length, void* buffer);
    // May be null. (owner window, the plug-in's module handle)
    bool (*func_config)(void* window, void* instance);
    // type 0 video, 1 audio; index -1 asks the number of tracks.
    int32_t (*func_set_track)(void* handle, int32_t type, int32_t index);
    int32_t (*func_time_to_frame)(void* handle, double time);
};

} // extern "C"

static_assert(sizeof(void*) == 8, "input plug-in records use the x64 layout");
// audio_n follows format_size directly: no padding between them.
static_assert(offsetof(INPUT_INFO, flag) == 0 && offsetof(INPUT_INFO, rate) == 4 && offsetof(INPUT_INFO, scale) == 8 &&
              offsetof(INPUT_INFO, n) == 12 && offsetof(INPUT_INFO, format) == 16 &&
              offsetof(INPUT_INFO, format_size) == 24 && offsetof(INPUT_INFO, audio_n) == 28 &&
              offsetof(INPUT_INFO, audio_format) == 32 && offsetof(INPUT_INFO, audio_format_size) == 40 &&
              sizeof(INPUT_INFO) == 48);
static_assert(offsetof(INPUT_PLUGIN_TABLE, flag) == 0 && offsetof(INPUT_PLUGIN_TABLE, name) == 8 &&
              offsetof(INPUT_PLUGIN_TABLE, filter) == 16 && offsetof(INPUT_PLUGIN_TABLE, information) == 24 &&
              offsetof(INPUT_PLUGIN_TABLE, func_open) == 32 && offsetof(INPUT_PLUGIN_TABLE, func_close) == 40 &&
              offsetof(INPUT_PLUGIN_TABLE, func_info_get) == 48 &&
              offsetof(INPUT_PLUGIN_TABLE, func_read_video) == 56 &&
              offsetof(INPUT_PLUGIN_TABLE, func_read_audio) == 64 && offsetof(INPUT_PLUGIN_TABLE, func_config) == 72 &&
              offsetof(INPUT_PLUGIN_TABLE, func_set_track) == 80 &&
              offsetof(INPUT_PLUGIN_TABLE, func_time_to_frame) == 88 && sizeof(INPUT_PLUGIN_TABLE) == 96);
