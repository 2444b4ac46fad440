// An output plug-in built from our own source for the export tests: it pulls every frame and
// sample of the range through the host's callbacks, records checksums of what it received, and
// tries the callbacks with bad input. Variants: CRASH (faults inside func_output), RETURNS_FALSE,
// NO_CONFIG (no setting dialog).

#include "plugin/dll/TestOutputRecord.h"
#include "plugin/output/OutputPluginTable.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

// Shared by output and config and read by the tests through GetTestRecord. output zeroes it on
// each call.
TestOutputRecord record;
// Text returned by configText. config rewrites it, and unlike record it survives output.
wchar_t settingText[64] = L"setting 0";

// One 64-bit FNV-1a pass: each byte is xored in, then the hash is multiplied by the FNV prime. The
// running hash is passed in, so frames or sample chunks chain into one checksum.
uint64_t fnv(const void* data, size_t size, uint64_t hash)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// Packs the first character into the lowest byte, so the value matches the four characters as they
// sit in little-endian memory.
constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

bool output(OUTPUT_INFO* info)
{
    // Resets the whole record, so after each run outputCalls is 1 and configCalls is 0 rather than
    // accumulating.
    std::memset(&record, 0, sizeof(record));
    record.outputCalls = 1;
    record.width = info->width;
    record.height = info->height;
    record.rate = info->rate;
    record.scale = info->scale;
    record.frameCount = info->frame_count;
    record.audioRate = info->audio_rate;
    record.sampleCount = info->sample_count;
    // Copies at most 259 characters, and the memset above leaves the last of the 260 at zero, so
    // the name stays terminated.
    wcsncpy(record.saveFile, info->save_file, 259);

    // Rows of 3-byte pixels are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded
    // up to 16.
    const size_t stride = (size_t(info->width) * 3 + 3) / 4 * 4;
    const size_t pictureBytes = stride * size_t(info->height);

    // An unrecognised format code must give a picture of zeros; a null result records false.
    const auto* cleared = static_cast<const uint8_t*>(info->func_read_frame(0, fourCC('B', 'A', 'D', '!')));
    record.unknownCodeCleared = cleared != nullptr;
    for (size_t i = 0; cleared != nullptr && i < pictureBytes; ++i) {
        record.unknownCodeCleared &= cleared[i] == 0;
    }
    // Each read starts from −1, so a callback that leaves the count untouched shows as −1 in the
    // record.
    int32_t read = -1;
    info->func_read_samples(0, 100, &read, 2);
    record.badTagRead = read;
    read = -1;
    info->func_read_samples(-50, 100, &read, 1);
    record.negativeFirstRead = read;
    read = -1;
    info->func_read_samples(0, INT32_MAX, &read, 1);
    record.hugeCountRead = read;
    read = -1;
    info->func_read_samples(info->sample_count, 100, &read, 1);
    record.beyondEndRead = read;
    info->func_set_preread(0, 0);

#ifdef CRASH
    *static_cast<volatile int*>(nullptr) = 1;
#endif

    // FNV-1a offset basis. The frame loop stops early on a null picture or an abort request.
    uint64_t frames = 1469598103934665603ull;
    for (int32_t f = 0; f < info->frame_count; ++f) {
        const void* picture = info->func_read_frame(f, 0);
        if (picture == nullptr) {
            break;
        }
        frames = fnv(picture, pictureBytes, frames);
        ++record.framesRead;
        info->func_show_remaining(f + 1, info->frame_count);
        ++record.remainingCalls;
        if (info->func_check_abort()) {
            record.sawAbort = 1;
            break;
        }
    }
    record.frameChecksum = frames;

    uint64_t samples = 1469598103934665603ull;
    // Reads 1000 samples at a time, advancing by what was returned, until the host gives null or
    // none. Each sample is hashed as 4 bytes.
    for (int32_t first = 0;;) {
        int32_t got = 0;
        const void* data = info->func_read_samples(first, 1000, &got, 1);
        if (data == nullptr || got <= 0) {
            break;
        }
        samples = fnv(data, size_t(got) * 4, samples);
        first += got;
        record.samplesRead += got;
    }
    record.sampleChecksum = samples;

    // Writes a 27-byte marker for the tests to find. CREATE_ALWAYS replaces an existing file, and
    // a failed open skips the write.
    const HANDLE file = CreateFileW(info->save_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "written by the test plug-in", 27, &written, nullptr);
        CloseHandle(file);
    }
#ifdef RETURNS_FALSE
    return false;
#else
    return true;
#endif
}

#ifndef NO_CONFIG
bool config(HWND, HINSTANCE)
{
    // Each call bumps the count and the text, so tests can see the dialog ran. NO_CONFIG builds
    // leave this table entry null.
    ++record.configCalls;
    swprintf(settingText, 64, L"setting %d", record.configCalls);
    return true;
}
#endif

const wchar_t* configText()
{
    return settingText;
}

OUTPUT_PLUGIN_TABLE table = {
    3,          L"Test Output", L"Test File (*.tst)\0*.tst\0", L"Test output plug-in", output,
#ifdef NO_CONFIG
    nullptr,
#else
    config,
#endif
    configText,
};

} // namespace

extern "C" __declspec(dllexport) OUTPUT_PLUGIN_TABLE* GetOutputPluginTable()
{
    return &table;
}

extern "C" __declspec(dllexport) TestOutputRecord* GetTestRecord()
{
    return &record;
}
