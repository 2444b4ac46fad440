/*
 * Exercises Media::ImageService on real files in a per-process temporary folder. It covers PNG and
 * JPEG round trips through WIC, and PNGs built by TestPng in depths and palettes the service never
 * writes. It also covers JPEG quality and side limits, how saves treat existing and temporary
 * files, and refusal of broken or oversized files. The fixture holds the service singleton for
 * each test. Every file name goes through path(), which records it so TearDown can delete it.
 * Loaded images are RGBA, so they are compared against BGRA sources with bytes 0 and 2 swapped.
 */
#include "media/ImageService.h"

#include "system/Exception.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring makeTempFolder()
{
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    // The process id keeps concurrent test processes apart. CreateDirectoryW's result is not
    // checked, so an existing folder is simply reused.
    std::wstring folder = std::wstring(base) + L"sorvel-image-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool fileExists(const std::wstring& path)
{
    // Any attributes count, so a folder of that name also counts as existing.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<uint8_t> readBytes(const std::wstring& path)
{
    // A file that cannot be opened yields an empty vector.
    std::ifstream in(System::wideToAnsi(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(System::wideToAnsi(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture with edges, gradients and every alpha step, so that codecs have work to do.
std::shared_ptr<Media::ImageBuffer> makePicture(DXGI_FORMAT format, uint32_t width, uint32_t height)
{
    auto image = Media::ImageBuffer::create(format, width, height);
    // Channel 0 ramps 0..255 across the width and channel 1 down the height. Channel 2 alternates
    // 30 and 220 in 8-pixel squares, and channel 3 is (x * 37 + y * 11) & 0xFF. At width 13, the
    // last column gives 12 * 255 / 12 = 255. std::max keeps a one-pixel side from dividing by
    // zero.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image->row(y);
        for (uint32_t x = 0; x < width; ++x) {
            row[x * 4 + 0] = uint8_t(x * 255 / std::max(1u, width - 1));
            row[x * 4 + 1] = uint8_t(y * 255 / std::max(1u, height - 1));
            row[x * 4 + 2] = ((x / 8 + y / 8) % 2) ? 220 : 30;
            row[x * 4 + 3] = uint8_t((x * 37 + y * 11) & 0xFF);
        }
    }
    return image;
}

class ImageServiceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Deletes each recorded file, then the folder, which can only be removed once empty. Names
        // recorded twice are deleted twice.
        for (const std::wstring& path : created_) {
            ::DeleteFileW(path.c_str());
        }
        ::RemoveDirectoryW(folder_.c_str());
    }

    std::wstring path(const std::wstring& name)
    {
        // Records the path before returning it, so files are cleaned up even when an assertion
        // stops the test midway.
        created_.push_back(folder_ + L"\\" + name);
        return created_.back();
    }

    // Members initialize in declaration order, so the holder has created the singleton before
    // service_ looks it up.
    System::SingletonHolder<Media::ImageService> holder_;
    Media::ImageService& service_ = System::Singleton<Media::ImageService>::get();
    std::wstring folder_ = makeTempFolder();
    std::vector<std::wstring> created_;
};

// An empty result means the action returned without throwing.
std::string errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST_F(ImageServiceTest, PngKeepsEveryPixelAndAlpha)
{
    struct Case {
        const wchar_t* name;
        const GUID* source;
        bool alphaKept;
    };
    // The 32bppBGR source has no alpha, so every loaded alpha byte must be 255.
    const Case cases[] = {
        {L"bgra.png", &GUID_WICPixelFormat32bppBGRA, true},
        {L"bgr.png", &GUID_WICPixelFormat32bppBGR, false},
    };
    // An odd width gives rows with pitch padding on both sides.
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 13, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(System::wideToAnsi(c.name));
        const std::wstring file = path(c.name);
        service_.saveToFile(file, picture->pixels.data(), picture->width, picture->height, picture->pitch, *c.source,
                            GUID_ContainerFormatPng, nullptr, nullptr);

        const auto loaded = service_.loadFromFile(file);
        ASSERT_EQ(loaded->format, DXGI_FORMAT_R8G8B8A8_UNORM);
        ASSERT_EQ(loaded->width, 13u);
        ASSERT_EQ(loaded->height, 7u);
        // 13 pixels are 52 bytes, rounded up to the 32-byte multiple 64.
        EXPECT_EQ(loaded->pitch, 64u);
        for (uint32_t y = 0; y < 7; ++y) {
            for (uint32_t x = 0; x < 13; ++x) {
                const uint8_t* in = picture->row(y) + x * 4;
                const uint8_t* out = loaded->row(y) + x * 4;
                // The result is RGBA, so output byte 0 is source byte 2 and the other way round.
                ASSERT_EQ(out[0], in[2]) << x << "," << y;
                ASSERT_EQ(out[1], in[1]) << x << "," << y;
                ASSERT_EQ(out[2], in[0]) << x << "," << y;
                ASSERT_EQ(out[3], c.alphaKept ? in[3] : 255) << x << "," << y;
            }
        }
    }
}

// Depths and palettes that our own encoder never writes still load as 8-bit straight RGBA.
TEST_F(ImageServiceTest, DeepAndPalettedPngLoadAsEightBitRgba)
{
    struct Case {
        const wchar_t* name;
        TestPng::Options options;
        std::vector<uint8_t> rows;
        std::vector<uint8_t> expected; // R, G, B, A per pixel
    };
    // 16-bit samples keep their high byte, so 0x1234 gives 0x12 and 0x0001 gives 0x00. Palette
    // indices 2, 0 and 1 pick blue, red and green. The two transparency entries give index 0 alpha
    // 128 and index 1 alpha 255, and index 2, past them, also gets 255. The 2-bit row 0b00011011
    // holds indices 0, 1, 2 and 3. Grey samples are copied into R, G and B.
    const Case cases[] = {
        {L"rgba16.png",
         {2, 1, 16, 6},
         {0x12, 0x34, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xAB, 0xCD, 0xFF, 0xFF},
         {0x12, 0x80, 0xFF, 0x00, 0x00, 0x40, 0xAB, 0xFF}},
        {L"rgb16.png",
         {1, 2, 16, 2},
         {0xFE, 0x00, 0x01, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},
         {0xFE, 0x01, 0x7F, 0xFF, 0x00, 0x00, 0xFF, 0xFF}},
        {L"palette.png",
         {3, 1, 8, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {128, 255}},
         {2, 0, 1},
         {0, 0, 255, 255, 255, 0, 0, 128, 0, 255, 0, 255}},
        {L"palette2.png",
         {4, 1, 2, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, {}},
         {0b00011011},
         {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}},
        {L"grey16.png", {2, 1, 16, 0}, {0x80, 0x00, 0x10, 0xFF}, {0x80, 0x80, 0x80, 0xFF, 0x10, 0x10, 0x10, 0xFF}},
        {L"greyalpha.png", {1, 1, 8, 4}, {0x33, 0x99}, {0x33, 0x33, 0x33, 0x99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::wideToAnsi(c.name));
        const std::wstring file = path(c.name);
        writeBytes(file, TestPng::write(c.options, c.rows));
        const auto loaded = service_.loadFromFile(file);
        ASSERT_EQ(loaded->format, DXGI_FORMAT_R8G8B8A8_UNORM);
        ASSERT_EQ(loaded->width, c.options.width);
        ASSERT_EQ(loaded->height, c.options.height);
        std::vector<uint8_t> actual;
        for (uint32_t y = 0; y < loaded->height; ++y) {
            // Only width * 4 bytes per row are taken, leaving out pitch padding.
            actual.insert(actual.end(), loaded->row(y), loaded->row(y) + loaded->width * 4);
        }
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(ImageServiceTest, HigherJpegQualityGivesLargerFileAndSmallerError)
{
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 64, 48);
    const uint32_t qualities[] = {5, 50, 98};
    uint64_t lastSize = 0;
    double lastError = 1e9;
    for (const uint32_t quality : qualities) {
        SCOPED_TRACE(quality);
        const std::wstring file = path(L"q" + std::to_wstring(quality) + L".jpg");
        picture->saveToJpegFile(file, quality);
        const std::vector<uint8_t> bytes = readBytes(file);
        ASSERT_GE(bytes.size(), 4u);
        // FF D8 is the JPEG start-of-image marker.
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);

        const auto loaded = service_.loadFromFile(file);
        ASSERT_EQ(loaded->width, 64u);
        ASSERT_EQ(loaded->height, 48u);
        double error = 0;
        for (uint32_t y = 0; y < 48; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                const uint8_t* in = picture->row(y) + x * 4;
                const uint8_t* out = loaded->row(y) + x * 4;
                // Sums the absolute difference over the three colour channels, with the source's B
                // and R swapped to match RGBA. JPEG carries no alpha, so each loaded alpha is 255.
                error += std::abs(out[0] - in[2]) + std::abs(out[1] - in[1]) + std::abs(out[2] - in[0]);
                ASSERT_EQ(out[3], 255);
            }
        }
        error /= 64.0 * 48 * 3;
        // Each quality must give a strictly larger file and strictly smaller error than the one
        // before. The first is compared against 0 bytes and an error of 1e9.
        EXPECT_GT(bytes.size(), lastSize);
        EXPECT_LT(error, lastError);
        lastSize = bytes.size();
        lastError = error;
    }
    EXPECT_LT(lastError, 3.0);
}

// Sides past 65500 are beyond what JPEG decoders read: refused with the size error; 65500 itself
// saves and loads back.
TEST_F(ImageServiceTest, JpegSidesAreLimitedToWhatDecodersRead)
{
    const auto wide = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 65501, 1);
    const std::wstring refused = path(L"wide.jpg");
    const std::string text = errorText([&] { wide->saveToJpegFile(refused, 90); });
    EXPECT_EQ(text.rfind("image size not supported.", 0), 0u) << text;
    // The refusal leaves no file behind.
    EXPECT_FALSE(fileExists(refused));

    const auto widest = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 65500, 1);
    const std::wstring saved = path(L"widest.jpg");
    widest->saveToJpegFile(saved, 90);
    // The frame header, read here (the editor's own loader keeps to texture sizes).
    const std::vector<uint8_t> bytes = readBytes(saved);
    // Segments start after the two-byte FF D8. Each has a two-byte marker and a big-endian length
    // that counts itself but not the marker, so the next segment is 2 + length further on. The
    // scan stops at FF C0, the baseline frame header, or when too few bytes remain.
    size_t frame = 2;
    while (frame + 9 < bytes.size() && !(bytes[frame] == 0xFF && bytes[frame + 1] == 0xC0)) {
        frame += 2 + (bytes[frame + 2] << 8 | bytes[frame + 3]);
    }
    ASSERT_LT(frame + 9, bytes.size());
    // After the marker come the length, a precision byte, then the height at +5 and the width at
    // +7, both big-endian.
    EXPECT_EQ(bytes[frame + 5] << 8 | bytes[frame + 6], 1);
    EXPECT_EQ(bytes[frame + 7] << 8 | bytes[frame + 8], 65500);
    // FF D9, the end-of-image marker, closes a complete file.
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
}

TEST_F(ImageServiceTest, CanLoadFileReportsSizeWithoutDecoding)
{
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 9, 4);
    const std::wstring file = path(L"small.png");
    service_.saveToFile(file, picture->pixels.data(), 9, 4, picture->pitch, GUID_WICPixelFormat32bppBGRA,
                        GUID_ContainerFormatPng, nullptr, nullptr);
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    // canLoadFile fills in the format and size, and the format matches what loadFromFile produces.
    EXPECT_TRUE(service_.canLoadFile(file, &format, &width, &height));
    EXPECT_EQ(format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(width, 9u);
    EXPECT_EQ(height, 4u);
}

// A file of the user's named like the temporary file survives a save and a failed save.
TEST_F(ImageServiceTest, SavesLeaveAFileNamedLikeTheTemporaryFileAlone)
{
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 4);
    const std::wstring file = path(L"kept.png");
    // path() records the user's file as well, so TearDown removes it.
    const std::wstring users = path(L"kept.png.tmp");
    {
        std::ofstream out(std::filesystem::path(users), std::ios::binary);
        out << "the user's own file";
    }
    service_.saveToFile(file, picture->pixels.data(), 4, 4, picture->pitch, GUID_WICPixelFormat32bppBGRA,
                        GUID_ContainerFormatPng, nullptr, nullptr);
    // The second save uses a source format no bitmap can be made of, so it fails after kept.png
    // has already been written once.
    const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_FALSE(errorText([&] {
                     service_.saveToFile(file, picture->pixels.data(), 4, 4, picture->pitch, unknown,
                                         GUID_ContainerFormatPng, nullptr, nullptr);
                 }).empty());
    // The earlier save's file survives the failed one, and the user's .tmp file keeps its text.
    EXPECT_TRUE(fileExists(file));
    const std::vector<uint8_t> bytes = readBytes(users);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's own file");
}

TEST_F(ImageServiceTest, FailedSaveLeavesNoFile)
{
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 4);
    const std::wstring file = path(L"broken.png");
    // No bitmap can be made of an unknown source format, and that happens after the file is open.
    const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const std::string text = errorText([&] {
        service_.saveToFile(file, picture->pixels.data(), 4, 4, picture->pitch, unknown, GUID_ContainerFormatPng,
                            nullptr, nullptr);
    });
    // The text names the method in its Place section and contains the file path, converted to ANSI
    // for the search.
    EXPECT_NE(text.find("[Place]\nMedia::ImageService::saveToFile()"), std::string::npos) << text;
    EXPECT_NE(text.find(System::wideToAnsi(file)), std::string::npos) << text;
    EXPECT_FALSE(fileExists(file));

    // The missing subfolder makes opening the stream fail. Only the HRESULT prefix is compared,
    // since 0x8007 codes wrap Win32 errors whose exact value can vary.
    const std::wstring noFolder = folder_ + L"\\missing\\out.png";
    const std::string openText = errorText([&] {
        service_.saveToFile(noFolder, picture->pixels.data(), 4, 4, picture->pitch, GUID_WICPixelFormat32bppBGRA,
                            GUID_ContainerFormatPng, nullptr, nullptr);
    });
    EXPECT_EQ(openText.rfind("stream->InitializeFromFilename() failed.\n\n[Note]\nHRESULT: 0x8007", 0), 0u) << openText;
}

TEST_F(ImageServiceTest, ASaveThatFailsMidwayLeavesTheOldFile)
{
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 4);
    const std::wstring file = path(L"kept.png");
    service_.saveToFile(file, picture->pixels.data(), 4, 4, picture->pitch, GUID_WICPixelFormat32bppBGRA,
                        GUID_ContainerFormatPng, nullptr, nullptr);
    const std::vector<uint8_t> before = readBytes(file);
    ASSERT_FALSE(before.empty());
    // The encoder is open and the frame begun when the unknown source format fails the bitmap.
    const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const std::string text = errorText([&] {
        service_.saveToFile(file, picture->pixels.data(), 4, 4, picture->pitch, unknown, GUID_ContainerFormatPng,
                            nullptr, nullptr);
    });
    EXPECT_FALSE(text.empty());
    // The failed save leaves the earlier file byte for byte, with no .tmp file beside it, and the
    // file still loads.
    EXPECT_EQ(readBytes(file), before);
    EXPECT_FALSE(fileExists(file + L".tmp"));
    EXPECT_EQ(service_.loadFromFile(file)->width, 4u);
}

// Bad files from disk: every one is refused with a text that names the file, and nothing is
// allocated for the size a crafted header claims.
TEST_F(ImageServiceTest, BrokenFilesAreRefusedNamingTheFile)
{
    const auto picture = makePicture(DXGI_FORMAT_B8G8R8A8_UNORM, 32, 32);
    const std::wstring good = path(L"good.png");
    service_.saveToFile(good, picture->pixels.data(), 32, 32, picture->pitch, GUID_WICPixelFormat32bppBGRA,
                        GUID_ContainerFormatPng, nullptr, nullptr);
    std::vector<uint8_t> truncated = readBytes(good);
    // Half of a valid PNG makes decoding fail partway, so only the shared "() failed." fragment is
    // expected.
    truncated.resize(truncated.size() / 2);

    // A BMP header that claims 40000 x 40000 pixels of 24 bits and carries none of them.
    std::vector<uint8_t> hugeBmp(54, 0);
    // Stores a 32-bit value in the machine's byte order, which on Windows is the little-endian
    // order BMP headers use.
    const auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
    };
    // The 14-byte file header holds BM, the file size at 2 and the pixel offset at 10. The info
    // header follows at 14, with its size 40, width at 18, height at 22, planes at 26 and bit
    // count at 28.
    hugeBmp[0] = 'B';
    hugeBmp[1] = 'M';
    put32(hugeBmp, 2, 54);
    put32(hugeBmp, 10, 54);
    put32(hugeBmp, 14, 40);
    put32(hugeBmp, 18, 40000);
    put32(hugeBmp, 22, 40000);
    hugeBmp[26] = 1;
    hugeBmp[28] = 24;

    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    // Each case expects only a fragment of the text; the huge PNG accepts any message with a Note
    // section.
    const Case cases[] = {
        {L"truncated.png", truncated, "() failed.\n\n[Note]\nHRESULT: 0x"},
        {L"text.png",
         {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
         "factory->CreateDecoderFromFilename() failed.\n\n[Note]\nHRESULT: 0x"},
        {L"empty.jpg", {}, "factory->CreateDecoderFromFilename() failed.\n\n[Note]\nHRESULT: 0x"},
        {L"huge.bmp", hugeBmp, "image size not supported.\n\n[Note]\n"},
        {L"huge.png", TestPng::headerOnly(100000, 100000), "\n\n[Note]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::wideToAnsi(c.name));
        const std::wstring file = path(c.name);
        writeBytes(file, c.bytes);
        const std::string text = errorText([&] { service_.loadFromFile(file); });
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // Every refusal must name the file and give loadFromFile as the Place.
        EXPECT_NE(text.find(System::wideToAnsi(file)), std::string::npos) << text;
        EXPECT_NE(text.find("[Place]\nMedia::ImageService::loadFromFile()"), std::string::npos) << text;
    }

    // The same name returns the path of the huge.bmp already written; canLoadFile refuses it from
    // the header and names the stated size.
    const std::wstring huge = path(L"huge.bmp");
    DXGI_FORMAT format;
    uint32_t width;
    uint32_t height;
    const std::string text = errorText([&] { service_.canLoadFile(huge, &format, &width, &height); });
    EXPECT_EQ(text.rfind("image size not supported.\n\n[Note]\n", 0), 0u) << text;
    EXPECT_NE(text.find("width = 40000, height = 40000"), std::string::npos) << text;
}

// The peak of the memory the process has held: what a decode allocated stays counted after it.
size_t peakWorkingSet()
{
    // If the call fails, the zero-initialized counters make the peak read 0.
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// Headers that state more than the file can be are refused from the header, before a decoder
// takes pixel or chunk memory for them.
TEST_F(ImageServiceTest, OversizedPicturesAreRefusedBeforeAnyDecoding)
{
    // 20000 x 20000 RGBA, the first rows present.
    TestPng::Options large;
    large.width = 20000;
    large.height = 20000;
    // Only 20000 * 4 * 4 bytes are given, four rows of 80000 bytes, although the header states
    // 20000 rows.
    const std::vector<uint8_t> largePng = TestPng::write(large, std::vector<uint8_t>(size_t(20000) * 4 * 4, 0x80));
    // A small PNG with a text chunk of 2^31 - 1 bytes before its end; the file holds a few.
    TestPng::Options small;
    small.width = 4;
    small.height = 4;
    std::vector<uint8_t> longChunk = TestPng::write(small, std::vector<uint8_t>(4 * 4 * 4, 0x80));
    // The chunk length is 0x7FFFFFFF in big-endian order, followed by the type tEXt and a few data
    // bytes, far fewer than it claims.
    const std::vector<uint8_t> chunk = {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 'k', 'e', 'y', 0, 'x'};
    // 8 + 25 skips the PNG signature and the IHDR chunk (length, type, 13 data bytes and CRC), so
    // the long chunk becomes the second chunk.
    longChunk.insert(longChunk.begin() + 8 + 25, chunk.begin(), chunk.end());
    // An 8-bit 4 x 4 BMP whose palette claims 2^31 entries.
    std::vector<uint8_t> palette(14 + 40 + 4 * 4 + 4 * 4, 0);
    const auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
    };
    palette[0] = 'B';
    palette[1] = 'M';
    put32(palette, 2, uint32_t(palette.size()));
    // The pixel offset 14 + 40 + 16 = 70 skips both headers and four 4-byte palette entries,
    // leaving 16 one-byte pixels.
    put32(palette, 10, 14 + 40 + 4 * 4);
    put32(palette, 14, 40);
    put32(palette, 18, 4);
    put32(palette, 22, 4);
    palette[26] = 1;
    palette[28] = 8;
    // Offset 46 is 14 + 32, the used-colour count in the info header, set to 2^31 while only four
    // entries follow.
    put32(palette, 46, 0x80000000);

    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {L"large.png", largePng, "image size not supported.\n\n[Note]\n"},
        {L"longchunk.png", longChunk, "PNG chunk past the end of the file.\n\n[Note]\n"},
        {L"palette.bmp", palette, "invalid palette size.\n\n[Note]\n"},
    };
    // The peak never falls, so the difference measured after the loop bounds what any refusal
    // allocated; 64 << 20 is 64 MiB.
    const size_t peakBefore = peakWorkingSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(System::wideToAnsi(c.name));
        const std::wstring file = path(c.name);
        writeBytes(file, c.bytes);
        DXGI_FORMAT format;
        uint32_t width;
        uint32_t height;
        const std::string text = errorText([&] { service_.canLoadFile(file, &format, &width, &height); });
        // canLoadFile's text must start with the expected message, and loadFromFile must contain
        // it too.
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        EXPECT_NE(text.find(System::wideToAnsi(file)), std::string::npos) << text;
        EXPECT_NE(errorText([&] { service_.loadFromFile(file); }).find(c.expected), std::string::npos);
    }
    EXPECT_LT(peakWorkingSet() - peakBefore, size_t(64) << 20);
    // The size stated is named.
    writeBytes(path(L"large.png"), largePng);
    EXPECT_NE(errorText([&] { service_.loadFromFile(path(L"large.png")); }).find("width = 20000, height = 20000"),
              std::string::npos);
}

TEST(ImageServiceInstance, OnlyWhileTheServiceLives)
{
    {
        System::SingletonHolder<Media::ImageService> holder;
        // While a holder lives, get() returns the instance the singleton lookup finds.
        EXPECT_EQ(&Media::ImageService::get(), System::Singleton<Media::ImageService>::find());
    }
    // Once the holder's scope ends, get() throws, naming its own Place.
    const std::string text = errorText([] { Media::ImageService::get(); });
    EXPECT_EQ(text, "singleton instance not created.\n\n[Place]\nMedia::ImageService::get()");
}

// The test program carries no "PNG" resources; the exact code depends on what else it carries.
TEST_F(ImageServiceTest, MissingResourceNamesTheLookup)
{
    // Only the shared start of the HRESULT is fixed, plus the Place naming loadFromResource.
    const std::string text = errorText([&] { service_.loadFromResource(9999, nullptr); });
    EXPECT_EQ(text.rfind("FindResource() failed.\n\n[Note]\nHRESULT: 0x800707", 0), 0u) << text;
    EXPECT_NE(text.find("[Place]\nMedia::ImageService::loadFromResource()"), std::string::npos) << text;
}
