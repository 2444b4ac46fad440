/*
 * Exercises the AVI export plug-in from start to finish. Each test builds a ServiceHarness over a
 * generated scene, exports through plug-in 0 into a temporary install, and then inspects the bytes
 * that were written. scanRiff walks the top-level RIFF chunks and their direct children. It
 * reports the form types, the movi data offsets, whether the sizes add up, and whether the idx1,
 * indx and odml pieces are present. Where the program's own reader accepts the format, frames and
 * samples are read back and compared with what the fake renderer produces. Writer limits are
 * lowered through a seam held in the fixture, and it has to be reset before any later export that
 * should run with the default limits.
 */
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/ExportFixture.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/ReadBuffers.h"
#include "plugin/output/AviFileSave.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using ExportTest::sampleValue;
using ExportTest::ServiceHarness;

// Position of the AVI writer in the service's plug-in list. It is passed to exportWith and used to
// index getPlugins() before the cast to AviFileSave.
constexpr int aviPlugin = 0;

// Copies four bytes starting at `at` into an integer in host byte order, which matches RIFF's
// little-endian sizes on x86 Windows. Going through memcpy avoids an unaligned read. The caller
// must keep at + 4 within the string.
uint32_t read32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The file's top-level RIFF chunks and what they hold, read from the bytes.
struct RiffLayout {
    // Form type of each top-level RIFF chunk in file order, for example "AVI " followed by "AVIX"
    // for each extension chunk.
    std::vector<std::string> forms;
    // Absolute offset of the first byte after the "movi" code of each movi LIST. The first test
    // requires every one of these offsets to be a multiple of 2048.
    std::vector<uint64_t> moviFirstChunk;
    // Cleared when a top-level chunk is not RIFF, runs past the end of the file, has children that
    // do not end exactly at its own end, or is followed by stray trailing bytes.
    bool sizesConsistent = true;
    bool hasIdx1 = false;
    bool hasIndx = false;
    bool hasOdml = false;
};

// Walks the whole file in one pass. Nesting is followed only into the direct children of each RIFF
// chunk; the contents of hdrl are searched as raw bytes rather than parsed.
RiffLayout scanRiff(const std::string& bytes)
{
    RiffLayout layout;
    size_t at = 0;
    // A top-level chunk needs 12 bytes: the "RIFF" code, its size field and a four-byte form type.
    while (at + 12 <= bytes.size()) {
        if (bytes.compare(at, 4, "RIFF") != 0) {
            layout.sizesConsistent = false;
            break;
        }
        const uint32_t size = read32(bytes, at + 4);
        layout.forms.push_back(bytes.substr(at + 8, 4));
        // The size field counts from the form type onward. A RIFF chunk at offset 0 with size 100
        // therefore ends at 108.
        const size_t end = at + 8 + size;
        if (end > bytes.size()) {
            layout.sizesConsistent = false;
            break;
        }
        // The chunks inside, one level down, and inside LIST chunks.
        size_t inner = at + 12;
        // Each child needs at least its 8-byte header, a code plus a size, inside the parent.
        while (inner + 8 <= end) {
            const std::string code = bytes.substr(inner, 4);
            const uint32_t innerSize = read32(bytes, inner + 4);
            if (code == "LIST" && bytes.compare(inner + 8, 4, "movi") == 0) {
                // Offset 12 past the LIST header skips "LIST", the size field and "movi", landing
                // on the first data chunk.
                layout.moviFirstChunk.push_back(inner + 12);
            }
            if (code == "LIST" && bytes.compare(inner + 8, 4, "hdrl") == 0) {
                // Takes the whole hdrl list, including its own 8-byte header, so that the searches
                // below stay within it.
                const std::string header = bytes.substr(inner, innerSize + 8);
                // Any occurrence of the four bytes anywhere in hdrl counts. A later hdrl list
                // overwrites this flag and the one below.
                layout.hasIndx = header.find("indx") != std::string::npos;
                // All three conditions must hold: no LIST with a zero size inside hdrl, "odml"
                // present, and its first occurrence preceded eight bytes earlier by "LIST", which
                // puts it in a list's form slot. The && stops before the subtraction when "odml"
                // is absent.
                layout.hasOdml = header.find(std::string("LIST") + std::string(4, '\0')) == std::string::npos &&
                                 header.find("odml") != std::string::npos &&
                                 header.compare(header.find("odml") - 8, 4, "LIST") == 0;
            }
            // idx1 is only noticed directly inside a RIFF chunk, never nested deeper.
            layout.hasIdx1 = layout.hasIdx1 || code == "idx1";
            // Chunks are padded to an even length. A child of size 5 advances the cursor by 8 + 5
            // + 1 = 14 bytes.
            inner += 8 + innerSize + (innerSize & 1);
        }
        // The children must fill their parent exactly. An overrun or a leftover gap marks the
        // layout inconsistent.
        layout.sizesConsistent = layout.sizesConsistent && inner == end;
        at = end + (size & 1);
    }
    // Bytes left over after the last whole RIFF chunk also count as inconsistent.
    layout.sizesConsistent = layout.sizesConsistent && at == bytes.size();
    return layout;
}

// Fixture that gives every test its own temporary install, the read buffers, and the optional seam
// holding lowered writer limits.
class AviWriterTest : public ::testing::Test {
protected:
    // Lowers the writer's limits until the next call or the end of the test.
    void lowerLimits(const Plugin::AviFileWriter::Limits& limits)
    {
        // The old seam is destroyed before the new one is made over the same limits object, so at
        // most one is ever in place.
        limits_.reset();
        limits_.emplace(Plugin::AviFileSaveFile::limits(), limits);
    }

    // Output files go into the install's data folder, which the tests also scan for leftover .tmp
    // files.
    std::filesystem::path file(const wchar_t* name) const { return install.data() / name; }

    TempInstall install;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    // Empty means the writer runs with its default limits.
    std::optional<System::SeamInstall<std::optional<Plugin::AviFileWriter::Limits>>> limits_;
};

// The errors and balloon count, copied out because the harness is local to exportAborted.
struct AbortedExport {
    std::vector<std::wstring> errors;
    int balloons = 0;
};

// Exports nine frames to the target, aborting when frame 6 is rendered: the export renders two
// frames ahead of the one it writes, so frames 0 to 4 are written at least.
AbortedExport exportAborted(const std::filesystem::path& target)
{
    // smallScene(6, 4, 9) gives a 6×4 picture over frames 0 to 9, ten in all.
    ServiceHarness harness(ExportTest::smallScene(6, 4, 9));
    harness.renderer->onRender = [&harness](int frame) {
        if (frame == 6) {
            // Raised from inside the fake renderer's callback, so the flag is set while the export
            // is still in progress.
            harness.service.getCurrentOutput()->abort = true;
        }
    };
    // The single queued name answers the save dialog.
    harness.names = {target.wstring()};
    harness.exportWith(aviPlugin);
    return {harness.errors, harness.balloons};
}

// One pairing of video and audio type names set on the plug-in, the scene width, and the DXGI
// format used both to render the expected frame and to lay out the DIB for comparison.
struct FormatCase {
    const wchar_t* video;
    const wchar_t* audio;
    int width;
    DXGI_FORMAT format;
    bool readBack; // the program's reader takes it without a codec
};

// The widths vary from 5 to 9. The last row uses names the plug-in does not list and expects
// 32-bit BGRX output that the reader still accepts.
const FormatCase formatCases[] = {
    {L"RGB24bit", L"PCM16bit", 7, DXGI_FORMAT_B8G8R8X8_UNORM, true},
    {L"RGBA32bit", L"PCM(float)32bit", 6, DXGI_FORMAT_B8G8R8A8_UNORM, true},
    {L"YUY2", L"PCM16bit", 8, DXGI_FORMAT_YUY2, true},
    {L"RGBA64bit(PA64)", L"PCM(float)32bit", 5, DXGI_FORMAT_R16G16B16A16_UNORM, false},
    {L"anything else", L"anything", 9, DXGI_FORMAT_B8G8R8X8_UNORM, true},
};

// What the writer stored for a picture, as the DIB of its format.
std::vector<uint8_t> dibBytes(const Media::ImageBuffer& image, DXGI_FORMAT dibFormat)
{
    BITMAPINFOHEADER header{};
    // Fills in the header, including biSizeImage, for the format and size. Both sides of the
    // comparison pass through this same conversion.
    Media::ImageBuffer::getBitmapInfoHeader(header, dibFormat, image.width, image.height);
    std::vector<uint8_t> bytes(header.biSizeImage);
    // Writes the image into the buffer in the header's layout.
    image.convertTo(header, bytes.data());
    return bytes;
}

TEST_F(AviWriterTest, ExportsReadBackFrameForFrameAndSampleForSampleOverThreeRiffChunks)
{
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(testing::Message() << std::filesystem::path(c.video).string());
        // 12 frames; each RIFF chunk takes about 4 frames' worth.
        const Plugin::ExportScene scene = ExportTest::smallScene(c.width, 5, 11);
        ServiceHarness harness(scene);
        // The cast to the concrete type is needed to reach videoType and audioType.
        auto& plugin = static_cast<Plugin::AviFileSave&>(*harness.service.getPlugins()[aviPlugin]);
        plugin.videoType = c.video;
        plugin.audioType = c.audio;
        Plugin::AviFileWriter::Limits limits;
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, c.format, uint32_t(c.width), 5);
        // Estimated bytes per frame: picture plus 1470 samples times the block size (8 for stereo
        // float, 4 for stereo 16-bit) plus 16 for two 8-byte chunk headers.
        const uint64_t frameBytes =
            header.biSizeImage + 1470 * (c.audio == std::wstring(L"PCM(float)32bit") ? 8 : 4) + 16;
        // Sets the threshold to four and a half frames, so the 12 frames are expected to spread
        // over three RIFF chunks.
        limits.riffThreshold = frameBytes * 9 / 2;
        lowerLimits(limits);
        const auto path = file(L"movie.avi");
        harness.names = {path.wstring()};
        harness.exportWith(aviPlugin);
        // front() is only evaluated when the assertion fails, which is when errors is not empty.
        ASSERT_TRUE(harness.errors.empty()) << std::filesystem::path(harness.errors.front()).string();
        // A successful export shows exactly one balloon.
        EXPECT_EQ(harness.balloons, 1);

        const std::string bytes = TempInstall::read(path);
        const RiffLayout layout = scanRiff(bytes);
        EXPECT_TRUE(layout.sizesConsistent);
        EXPECT_EQ(layout.forms, (std::vector<std::string>{"AVI ", "AVIX", "AVIX"}));
        EXPECT_TRUE(layout.hasIdx1);
        EXPECT_TRUE(layout.hasIndx);
        EXPECT_TRUE(layout.hasOdml);
        for (const uint64_t first : layout.moviFirstChunk) {
            EXPECT_EQ(first % 2048, 0u);
        }
        // The 64-bit PA64 case checks only the file layout, because the reader cannot take it
        // without a codec.
        if (!c.readBack) {
            continue;
        }
        Plugin::AviFileReader reader;
        // open returns a base pointer. The cast gives null if the result is not an AVI input, and
        // the assertion below catches that.
        const auto input = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(path.wstring(), 0));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->frameNum, 12);
        EXPECT_EQ(input->width, c.width);
        EXPECT_EQ(input->height, 5);
        EXPECT_EQ(input->rate, 30);
        EXPECT_EQ(input->scale, 1);
        EXPECT_EQ(input->sampleNum, 12 * 1470);
        EXPECT_EQ(input->sampleRate, 44100);
        for (int frame = 0; frame < 12; ++frame) {
            const auto read = input->readVideo(frame);
            ASSERT_TRUE(read);
            // Renders the frame again with the same format and straight alpha, to get the picture
            // the export should have stored.
            const auto expected = harness.renderer->renderFrame(frame, c.format, true);
            EXPECT_EQ(dibBytes(*read, c.format), dibBytes(*expected, c.format)) << "frame " << frame;
        }
        // The reader is expected to return the whole audio stream from position 0 in one block.
        // Every seventh sample is checked.
        const auto block = input->readAudio(0);
        ASSERT_TRUE(block);
        ASSERT_GE(block->sampleCount, uint32_t(12 * 1470));
        for (uint32_t s = 0; s < 12 * 1470; s += 7) {
            // The expected value is the renderer's 16-bit sample divided by 32768 as a float,
            // compared exactly.
            ASSERT_EQ(block->channel(0)[s], float(sampleValue(s, 0)) / 32768.0f) << "sample " << s;
            ASSERT_EQ(block->channel(1)[s], float(sampleValue(s, 1)) / 32768.0f) << "sample " << s;
        }
    }
}

// With default limits, a five-frame export has to stay a single RIFF chunk with no OpenDML
// indexes.
TEST_F(AviWriterTest, AShortExportIsAPlainAviWithOnlyIdx1)
{
    ServiceHarness harness(ExportTest::smallScene(6, 4, 4));
    const auto path = file(L"short.avi");
    harness.names = {path.wstring()};
    harness.exportWith(aviPlugin);
    const std::string bytes = TempInstall::read(path);
    const RiffLayout layout = scanRiff(bytes);
    EXPECT_TRUE(layout.sizesConsistent);
    EXPECT_EQ(layout.forms, std::vector<std::string>{"AVI "});
    EXPECT_TRUE(layout.hasIdx1);
    EXPECT_FALSE(layout.hasIndx);
    EXPECT_FALSE(layout.hasOdml);
    // "ix00" is the OpenDML standard index chunk for stream 0.
    EXPECT_EQ(bytes.find("ix00"), std::string::npos);
}

TEST_F(AviWriterTest, FailuresKeepThePreviousFileAndAnAbortGivesACompleteShorterOne)
{
    const auto path = file(L"kept.avi");
    // The contents a failed export must leave untouched.
    const std::string old = "the previous export";
    struct Case {
        const char* what;
        std::function<void(ServiceHarness&)> arrange;
        bool readOnly;
    };
    const Case cases[] = {
        {"read-only target", [](ServiceHarness&) {}, true},
        {"a frame without picture", [](ServiceHarness& h) { h.renderer->failing = {3}; }, false},
        {"a frame without sound", [](ServiceHarness& h) { h.renderer->failingAudio = {2}; }, false},
        {"a frame too large for any RIFF chunk",
         [this](ServiceHarness&) {
             Plugin::AviFileWriter::Limits limits;
             // 2000 bytes is less than one frame's audio alone, since 1470 × 4 = 5880, so no RIFF
             // chunk can hold a frame.
             limits.riffMaximum = 2000;
             lowerLimits(limits);
         },
         false},
        {"more RIFF chunks than the super index holds",
         [this](ServiceHarness&) {
             Plugin::AviFileWriter::Limits limits;
             // A threshold of 1 starts a new RIFF chunk after every frame, and the ten frames then
             // need more than four.
             limits.riffThreshold = 1;
             limits.maxRiffChunks = 4;
             lowerLimits(limits);
         },
         false},
        {"a scene too large for a DIB",
         [](ServiceHarness& h) {
             // 70000 × 70000 × 4 bytes is about 19.6 billion, more than a 32-bit DIB size can
             // hold.
             h.scene.width = 70000;
             h.scene.height = 70000;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from the old file again.
        TempInstall::write(path, old);
        ServiceHarness harness(ExportTest::smallScene(6, 4, 9));
        // Runs before the export. The limit cases capture `this`, so their seam lives in the
        // fixture and outlasts the lambda.
        c.arrange(harness);
        if (c.readOnly) {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        harness.names = {path.wstring()};
        harness.exportWith(aviPlugin);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Drops any lowered limits so they do not leak into the next case.
        limits_.reset();
        EXPECT_EQ(TempInstall::read(path), old);
        EXPECT_EQ(harness.errors.size(), 1u);
        EXPECT_EQ(harness.balloons, 0);
        // Checks that no temporary file of the failed export is left behind.
        for (const auto& entry : std::filesystem::directory_iterator(install.data())) {
            EXPECT_FALSE(entry.path().wstring().ends_with(L".tmp")) << entry.path();
        }
    }

    // An abort after frame 4 is written ends the file normally, in the old one's place as in a new
    // one's.
    const std::filesystem::path fresh = install.data() / L"aborted.avi";
    TempInstall::write(path, old);
    // The first target already exists with the old contents; the second does not exist yet.
    for (const auto& target : {path, fresh}) {
        SCOPED_TRACE(target.string());
        const AbortedExport aborted = exportAborted(target);
        EXPECT_TRUE(aborted.errors.empty());
        EXPECT_EQ(aborted.balloons, 0);
        const std::string bytes = TempInstall::read(target);
        const RiffLayout layout = scanRiff(bytes);
        EXPECT_TRUE(layout.sizesConsistent);
        EXPECT_EQ(layout.forms, std::vector<std::string>{"AVI "});
        EXPECT_TRUE(layout.hasIdx1);
        Plugin::AviFileReader reader;
        const auto input = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(target.wstring(), 0));
        ASSERT_NE(input, nullptr);
        // An abort still ends the file normally, with between 4 and 9 whole frames.
        EXPECT_GE(input->frameNum, 4);
        EXPECT_LT(input->frameNum, 10);
        // Audio stays frame-aligned, with exactly 1470 samples per written frame.
        EXPECT_EQ(input->sampleNum, input->frameNum * 1470);
        for (const auto& entry : std::filesystem::directory_iterator(install.data())) {
            EXPECT_FALSE(entry.path().wstring().ends_with(L".tmp")) << entry.path();
        }
    }
}

// A target folder moved away while the export runs: the file cannot take the target's place, and
// the temporary file, now in the moved folder, is emptied and deleted through its handle.
TEST_F(AviWriterTest, AFolderMovedAwayMidwayKeepsNoBytesOfTheExport)
{
    const std::filesystem::path folder = install.data() / L"out";
    const std::filesystem::path moved = install.data() / L"moved";
    std::filesystem::create_directory(folder);
    struct Case {
        const char* what;
        bool abort;
    };
    // Each case moves the folder when frame 4 renders, then either lets frame 6 fail or aborts.
    for (const Case c : {Case{"a frame failing after the move", false}, Case{"an abort after the move", true}}) {
        SCOPED_TRACE(c.what);
        ServiceHarness harness(ExportTest::smallScene(64, 48, 9));
        bool wasMoved = false;
        if (!c.abort) {
            harness.renderer->failing = {6};
        }
        harness.renderer->onRender = [&](int frame) {
            if (frame == 4 && !wasMoved) {
                // Flags of 0 make this a plain move. wasMoved records success and keeps the move
                // from being attempted twice.
                wasMoved = ::MoveFileExW(folder.c_str(), moved.c_str(), 0) != FALSE;
                if (c.abort) {
                    harness.service.getCurrentOutput()->abort = true;
                }
            }
        };
        harness.names = {(folder / L"moved.avi").wstring()};
        harness.exportWith(aviPlugin);
        // If the move failed, there is nothing left to check.
        if (!wasMoved) {
            GTEST_SKIP() << "the system does not move a folder holding an open file";
        }
        EXPECT_EQ(harness.errors.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(folder));
        // Windows deletes the file through the handle; Wine unlinks the name it was opened under,
        // so there the emptied file may stay. No bytes of the export stay either way.
        for (const auto& entry : std::filesystem::directory_iterator(moved)) {
            // Any file remaining in the moved folder must hold no bytes.
            EXPECT_EQ(std::filesystem::file_size(entry.path()), 0u) << "left behind: " << entry.path();
        }
        // Puts the folder back under its original name for the next case, which reuses the same
        // target path.
        std::filesystem::rename(moved, folder);
    }
}

// Writes AVI files for the independent reader (ffprobe, on the Linux side) into the folder the
// check script names, with a line of expectations for each. Does nothing when run alone.
TEST_F(AviWriterTest, ExportsForTheIndependentReader)
{
    // The check script sets this variable; without it the test skips.
    const char* folder = std::getenv("SORVEL_AVI_CHECK_DIR");
    if (folder == nullptr) {
        GTEST_SKIP() << "run by check-avi-ffprobe";
    }
    // The folder arrives as a Unix path and is prefixed with Wine's default Z: drive, which maps
    // to the root.
    const std::filesystem::path target = std::filesystem::path("Z:" + std::string(folder));
    std::ofstream expected(target / "expected.txt");
    int serial = 0;
    for (const FormatCase& c : formatCases) {
        for (const bool openDml : {false, true}) {
            // A height of 6 and a last frame of 29 give 30 frames.
            Plugin::ExportScene scene = ExportTest::smallScene(c.width, 6, 29);
            scene.rate = 30000;
            scene.scale = 1001;
            // At 30000/1001 frames per second, 48000 Hz gives 1601.6 samples per frame, which the
            // 1602 below rounds up.
            scene.audioRate = 48000;
            ServiceHarness harness(scene);
            auto& plugin = static_cast<Plugin::AviFileSave&>(*harness.service.getPlugins()[aviPlugin]);
            plugin.videoType = c.video;
            plugin.audioType = c.audio;
            Plugin::AviFileWriter::Limits limits;
            if (openDml) {
                BITMAPINFOHEADER header{};
                Media::ImageBuffer::getBitmapInfoHeader(header, c.format, uint32_t(c.width), 6);
                // Nine frames' worth of picture and 16-bit stereo audio per RIFF chunk. The
                // expectation line states three chunks.
                limits.riffThreshold = 9 * (header.biSizeImage + 1602 * 4);
            }
            // Also called with untouched Limits in the plain case, so that the previous case's
            // threshold does not carry over.
            lowerLimits(limits);
            const std::string name = "export" + std::to_string(++serial) + ".avi";
            harness.names = {(target / name).wstring()};
            harness.exportWith(aviPlugin);
            ASSERT_TRUE(harness.errors.empty());
            // Uses the same range computation as the export, so the counts match what was written.
            const Plugin::ExportRange range = Plugin::computeExportRange(scene);
            // Each line holds the name, frame count, width, height, rate, sample count and RIFF
            // chunk count.
            expected << name << ' ' << range.frameCount << ' ' << c.width << ' ' << 6 << " 30000/1001 "
                     << range.sampleCount << ' ' << (openDml ? 3 : 1) << '\n';
        }
    }
    // An aborted export: as many whole frames and samples as the program's reader finds.
    const std::filesystem::path aborted = target / "aborted.avi";
    ASSERT_TRUE(exportAborted(aborted).errors.empty());
    Plugin::AviFileReader reader;
    const auto input = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(aborted.wstring(), 0));
    ASSERT_NE(input, nullptr);
    ASSERT_LT(input->frameNum, 10);
    // The values written here match the 6×4 scene at 30/1 that exportAborted builds, counted by
    // the program's own reader.
    expected << "aborted.avi " << input->frameNum << " 6 4 30/1 " << input->sampleNum << " 1\n";
}

} // namespace
