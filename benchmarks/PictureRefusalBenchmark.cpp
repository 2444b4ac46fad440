/*
 * Builds two malformed PNG files in memory, writes each to a temporary folder, and times one
 * `Media::ImageService::loadFromFile` call on it. It also prints how much the process's peak
 * working set grew and the first line of any exception message. `makePng` assembles the file from
 * `putChunk` and `putBig32`. `putChunk` signs each chunk with `pngCrc`, so only the stated sizes
 * are wrong. Each file is removed after its load, then the folder.
 */
#include "media/ImageService.h"

#include <windows.h>

#include <objbase.h>
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// How long a picture whose header states too much takes to be refused, and what the refusal
// allocates: a 20000 x 20000 PNG with its first rows, and a small PNG with a chunk that states
// 2^31 - 1 bytes. Each file's load is timed once, in a fresh process's memory:
//   tools/wine-run --prefix build/wine-bench build/bin/picture_refusal_benchmark.exe
namespace {

// CRC-32 as PNG defines it, computed one bit at a time over the given bytes without a table,
// starting from all ones and inverting at the end.
uint32_t pngCrc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // `0u - (crc & 1)` is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

void putBig32(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first, the order PNG uses for every integer.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(value >> shift));
    }
}

// A chunk whose stated length may differ from the bytes it holds; its check value is right.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data, uint32_t length)
{
    putBig32(out, length);
    // `start` is taken after the length, so the CRC covers the type and data but not the length,
    // as PNG requires. A `length` unlike `data.size()` is written as given.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, pngCrc(out.data() + start, out.size() - start));
}

// An RGBA PNG of the size whose image data hold the given number of grey rows, stored uncompressed.
std::vector<uint8_t> makePng(uint32_t width, uint32_t height, uint32_t rows, bool longTextChunk)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, width);
    putBig32(header, height);
    // Bit depth 8, colour type 6 (RGBA), then default compression, filter and no interlace. With
    // the two sizes this makes the 13 bytes IHDR states.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(png, "IHDR", header, 13);
    if (longTextChunk) {
        const std::vector<uint8_t> text = {'k', 'e', 'y', 0, 'x'};
        // The chunk holds 5 bytes but states 0x7FFFFFFF, far more than the whole file, while its
        // CRC still matches.
        putChunk(png, "tEXt", text, 0x7FFFFFFF);
    }
    std::vector<uint8_t> raw;
    // Each row is a filter byte 0 followed by width × 4 bytes. For width 20000 that is 80001 bytes
    // a row and 320004 for 4 rows, far fewer than a height of 20000 needs.
    for (uint32_t y = 0; y < rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), size_t(width) * 4, 0x80);
    }
    // A zlib stream of stored (uncompressed) deflate blocks of at most 65535 bytes each. The
    // 320004 bytes take five blocks, and only the last is flagged 1.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t size = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + size >= raw.size() ? 1 : 0);
        zlib.push_back(uint8_t(size));
        zlib.push_back(uint8_t(size >> 8));
        // NLEN, the one's complement of the block length, little-endian like LEN.
        zlib.push_back(uint8_t(~size));
        zlib.push_back(uint8_t(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + size));
    }
    // Adler-32 of the uncompressed bytes, stored big-endian with the running sum `b` in the high
    // half.
    putBig32(zlib, b << 16 | a);
    putChunk(png, "IDAT", zlib, uint32_t(zlib.size()));
    putChunk(png, "IEND", {}, 0);
    return png;
}

size_t peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

} // namespace

int main()
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const Media::ImageService images;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"20000x20000.png", makePng(20000, 20000, 4, false)},
        {"chunk-0x7fffffff.png", makePng(4, 4, 4, true)},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sorvel-picture-refusal";
    std::filesystem::create_directories(folder);
    std::printf("%-22s %10s %12s %14s  %s\n", "file", "bytes", "time (ms)", "peak +(KB)", "result");
    for (const auto& file : files) {
        const std::filesystem::path path = folder / file.name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        // The peak is a high-water mark, so the difference counts only growth beyond the earlier
        // peak and is never negative.
        const size_t peakBefore = peakWorkingSet();
        const auto start = std::chrono::steady_clock::now();
        std::string result = "loaded";
        try {
            images.loadFromFile(path.wstring());
        } catch (const std::exception& error) {
            result = error.what();
            // Keeps the message up to its first newline. Without one, `find` gives npos and the
            // whole message stays.
            result = result.substr(0, result.find('\n'));
        }
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-22s %10zu %12.2f %14zu  %s\n", file.name, file.bytes.size(), milliseconds,
                    (peakWorkingSet() - peakBefore) / 1024, result.c_str());
        std::filesystem::remove(path);
    }
    std::filesystem::remove(folder);
    return 0;
}
