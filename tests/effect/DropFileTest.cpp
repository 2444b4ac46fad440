/*
 * Checks, for each kind of dropped file, whether EffectService reports it as an input file and
 * which input effect name it picks. Each case writes its bytes under a temporary install folder,
 * or leaves the file absent when the bytes are empty, then calls both static queries on the full
 * path. The image and input service singletons are held for the whole loop.
 */
#include "effect/EffectService.h"

#include "media/ImageService.h"
#include "plugin/input/InputService.h"
#include "support/AviFileWriter.h"
#include "support/LogCapture.h"
#include "support/MediaFileWriter.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TestMedia::Bytes;

// Copies the bytes one for one into a std::string, the form in which the case table carries file
// contents.
std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Builds a 4x2, 32-bit AVI with one video stream of the given number of frames; frame f is filled
// with the byte f*40 (0, 40, 80, 120, 160 for the five-frame case), so successive frames differ.
std::string avi(uint32_t frames)
{
    const int width = 4, height = 2;
    std::vector<TestMedia::AviStream> streams = {{"vids", std::string(4, '\0'), 1, 25, frames, 0,
                                                  TestMedia::makeBitmapInfo(width, height, 32, std::string(4, '\0'))}};
    std::vector<TestMedia::AviChunk> chunks;
    for (uint32_t f = 0; f < frames; ++f) {
        // Each chunk holds width*height*4 = 32 bytes, one 32-bit pixel per position.
        chunks.push_back({0, "db", Bytes(width * height * 4, uint8_t(f * 40)), true});
    }
    return text(TestMedia::makeAvi(streams, chunks, TestMedia::AviIndex::relative));
}

// A dropped file becomes the input that can show it; figures and models that do not open fall
// through to the media readers, which take none of them.
TEST(DropFileTest, EachFileFindsItsInput)
{
    TempInstall install;
    System::SingletonHolder<Media::ImageService> images;
    System::SingletonHolder<Plugin::InputService> inputs;
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                            "<rect width=\"10\" height=\"10\"/></svg>";
    const Bytes wave = TestMedia::makeWave({1, 1, 8000, 0, 0, 16, {}}, Bytes(1600, 0));
    const std::vector<uint8_t> png = TestPng::write({2, 1, 8, 6, {}, {}}, std::vector<uint8_t>(8, 255));
    // By the table, a broken svg, obj or wav still counts as an input file by its extension but
    // gets no effect name, while an unknown extension or no extension is neither.
    struct Case {
        const wchar_t* file;
        std::string bytes;
        bool isInput;
        const wchar_t* effect; // null: none
    } cases[] = {
        {L"a.txt", "hello", true, L"テキスト"},
        {L"absent.TXT", {}, true, L"テキスト"},
        {L"a.svg", svg, true, L"図形"},
        {L"broken.svg", "<svg", true, nullptr},
        {L"a.obj", square, true, L"モデルファイル"},
        {L"broken.obj", "f 1 2 3\n", true, nullptr},
        {L"a.png", std::string(png.begin(), png.end()), true, L"画像ファイル"},
        {L"one.avi", avi(1), true, L"画像ファイル"},
        {L"movie.avi", avi(5), true, L"動画ファイル"},
        {L"sound.wav", text(wave), true, L"音声ファイル"},
        {L"broken.wav", "RIFF", true, nullptr},
        {L"a.xyz", "data", false, nullptr},
        {L"noextension", "data", false, nullptr},
    };
    for (const Case& c : cases) {
        const auto path = install.install() / c.file;
        // Empty bytes leave the file absent, so the "absent.TXT" case checks that the upper-case
        // extension alone picks the text input.
        if (!c.bytes.empty()) {
            TempInstall::write(path, c.bytes);
        }
        Support::LogCapture log;
        EXPECT_EQ(Effect::EffectService::isInputFile(path.wstring()), c.isInput) << path;
        const wchar_t* effect = Effect::EffectService::getInputEffectName(path.wstring());
        // Null names on either side become "(none)", so a null result compares and prints as a
        // string.
        EXPECT_EQ(std::wstring(effect ? effect : L"(none)"), std::wstring(c.effect ? c.effect : L"(none)")) << path;
    }
}

} // namespace
