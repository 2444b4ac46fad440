#pragma once

// The records a filter plug-in ("*.svf2") and the host exchange, in the Windows x64 layout
// (8-byte pointers, UTF-16 strings). Plug-ins include this header as it is; the host checks the
// sizes below so that a change of layout cannot go unnoticed.

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum {
    FILTER_PLUGIN_FLAG_VIDEO = 1,
    FILTER_PLUGIN_FLAG_AUDIO = 2,
    // The effect is an object of its own instead of a filter.
    FILTER_PLUGIN_FLAG_INPUT = 4,
};

// Every item record begins with these two fields; `type` is "track", "check", "color",
// "select" or "file". The host writes the current value into offset 16 before every call.
struct FILTER_ITEM_TRACK {
    const wchar_t* type;
    const wchar_t* name;
    double value;
    double min;
    double max;
    double step;
};

struct FILTER_ITEM_CHECK {
    const wchar_t* type;
    const wchar_t* name;
    bool value;
};

struct FILTER_ITEM_COLOR {
    const wchar_t* type;
    const wchar_t* name;
    int32_t value; // 0xRRGGBB
};

struct FILTER_ITEM_SELECT_ITEM {
    const wchar_t* name; // null ends the list
    int32_t value;
};

struct FILTER_ITEM_SELECT {
    const wchar_t* type;
    const wchar_t* name;
    int32_t value;
    const FILTER_ITEM_SELECT_ITEM* list;
};

struct FILTER_ITEM_FILE {
    const wchar_t* type;
    const wchar_t* name;
    const wchar_t* value;
    // Pairs of display text and patterns, NUL-separated, ended by a double NUL.
    const wchar_t* filter;
};

struct FILTER_SCENE_INFO {
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t scale;
    int32_t sample_rate;
};

struct FILTER_OBJECT_INFO {
    int64_t id;
    int32_t frame;
    int32_t frame_total;
    double time;
    double time_total;
    int32_t width;
    int32_t height;
    int64_t sample_index;
    int64_t sample_total;
    int32_t sample_num;
    int32_t channel_num;
};

struct FILTER_PROC_VIDEO {
    const FILTER_SCENE_INFO* scene;
    const FILTER_OBJECT_INFO* object;
    // width x height pixels of R, G, B, A (straight alpha), rows from the top.
    void (*get_image)(void* buffer);
    void (*set_image)(const void* buffer, int32_t width, int32_t height);
};

struct FILTER_PROC_AUDIO {
    const FILTER_SCENE_INFO* scene;
    const FILTER_OBJECT_INFO* object;
    // sample_num floats of one channel.
    void (*get_sample_data)(float* buffer, int32_t channel);
    void (*set_sample_data)(const float* buffer, int32_t channel);
};

struct FILTER_PLUGIN_TABLE {
    int32_t flag;
    const wchar_t* name;
    const wchar_t* label; // may be null
    const wchar_t* information;
    // Null-terminated array of pointers to the item records, in display order.
    void* const* items;
    bool (*func_proc_video)(const FILTER_PROC_VIDEO* video);
    bool (*func_proc_audio)(const FILTER_PROC_AUDIO* audio);
};

} // extern "C"

static_assert(sizeof(void*) == 8, "filter plug-in records use the x64 layout");
static_assert(sizeof(FILTER_PLUGIN_TABLE) == 56 && offsetof(FILTER_PLUGIN_TABLE, items) == 32);
static_assert(sizeof(FILTER_ITEM_TRACK) == 48 && offsetof(FILTER_ITEM_TRACK, value) == 16);
static_assert(sizeof(FILTER_ITEM_CHECK) == 24 && offsetof(FILTER_ITEM_CHECK, value) == 16);
static_assert(sizeof(FILTER_ITEM_COLOR) == 24 && offsetof(FILTER_ITEM_COLOR, value) == 16);
static_assert(sizeof(FILTER_ITEM_SELECT) == 32 && offsetof(FILTER_ITEM_SELECT, list) == 24);
static_assert(sizeof(FILTER_ITEM_SELECT_ITEM) == 16);
static_assert(sizeof(FILTER_ITEM_FILE) == 32 && offsetof(FILTER_ITEM_FILE, filter) == 24);
static_assert(sizeof(FILTER_SCENE_INFO) == 20);
static_assert(sizeof(FILTER_OBJECT_INFO) == 64 && offsetof(FILTER_OBJECT_INFO, sample_index) == 40 &&
              offsetof(FILTER_OBJECT_INFO, channel_num) == 60);
static_assert(sizeof(FILTER_PROC_VIDEO) == 32 && sizeof(FILTER_PROC_AUDIO) == 32);
