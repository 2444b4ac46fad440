/*
 * Tests how an export object fetches frames and audio: computeExportRange clamping the scene
 * selection, and getVideoFrame, setVideoPreRead, releaseVideoFrame and readAudio working through
 * the fake renderer and the export caches. make() stores a scene in both the fixture and the
 * FakeRenderer, points an ExportContext at the renderer and both caches, and builds a FetchOnly,
 * so that only the fetch path runs. Tests then check which frames the fake renderer rendered or
 * started and what the video cache holds once its worker is idle.
 */
#include "plugin/ExportFixture.h"
#include "plugin/output/OutputFile.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ExportTest::FakeRenderer;
using ExportTest::sampleValue;

// An export object with nothing to write: the fetch is what is tested.
class FetchOnly : public Plugin::OutputFile {
public:
    using OutputFile::OutputFile;
    // Writes nothing and reports success.
    bool save() override { return true; }
};

class OutputFetchTest : public ::testing::Test {
protected:
    // The renderer starts from the default small scene, and make() replaces its scene for each
    // test.
    explicit OutputFetchTest() : renderer(ExportTest::smallScene()) {}

    std::unique_ptr<FetchOnly> make(const Plugin::ExportScene& values)
    {
        scene = values;
        renderer.scene = values;
        // The lambda returns the fixture's scene member at the time it is called, not a copy taken
        // here.
        context.readScene = [this] { return scene; };
        context.renderer = &renderer;
        context.videoCache = &videoCache;
        context.audioCache = &audioCache;
        return std::make_unique<FetchOnly>(context, L"unused", false);
    }

    Plugin::ExportScene scene;
    FakeRenderer renderer;
    Plugin::VideoExportCache videoCache{16, 0};
    Plugin::AudioExportCache audioCache{16, 0};
    Plugin::ExportContext context;
};

TEST(ExportRangeTest, TheSelectionWhenBothEndsAreSetClampedToTheScene)
{
    struct Case {
        const char* what;
        int last, start, end, rate, scale, audioRate;
        int startFrame, frameCount;
        int64_t startSample, sampleCount;
    };
    // Only a selection with both ends set is used. "selection", at 30 fps and 48000 Hz, gives 1600
    // samples a frame: 10 frames starting at sample 16000. A start past the last frame is clamped
    // to frame 99, one frame at 99 * 1600 = 158400. The NTSC case is 30 frames * 1001 / 30000 s *
    // 44100 = 44144.1, which becomes 44144.
    const Case cases[] = {
        {"whole scene", 99, -1, -1, 30, 1, 48000, 0, 100, 0, 160000},
        {"only start set", 99, 10, -1, 30, 1, 48000, 0, 100, 0, 160000},
        {"only end set", 99, -1, 20, 30, 1, 48000, 0, 100, 0, 160000},
        {"selection", 99, 10, 19, 30, 1, 48000, 10, 10, 16000, 16000},
        {"end beyond the scene", 99, 90, 500, 30, 1, 48000, 90, 10, 144000, 16000},
        {"start beyond the scene", 99, 500, 600, 30, 1, 48000, 99, 1, 158400, 1600},
        {"end before start", 99, 50, 40, 30, 1, 48000, 50, 0, 80000, 0},
        {"NTSC rate rounds half away", 29, -1, -1, 30000, 1001, 44100, 0, 30, 0, 44144},
        {"one frame", 0, -1, -1, 25, 1, 48000, 0, 1, 0, 1920},
        {"zero rate", 9, -1, -1, 0, 1, 48000, 0, 10, 0, 0},
        {"samples past 32 bits", INT32_MAX - 1, -1, -1, 1, 1, 48000, 0, INT32_MAX, 0, int64_t(INT32_MAX) * 48000},
    };
    for (const Case& c : cases) {
        Plugin::ExportScene scene;
        scene.lastFrame = c.last;
        scene.rangeStart = c.start;
        scene.rangeEnd = c.end;
        scene.rate = c.rate;
        scene.scale = c.scale;
        scene.audioRate = c.audioRate;
        // The last case needs a 64-bit sample count: INT32_MAX frames at one per second.
        const Plugin::ExportRange range = Plugin::computeExportRange(scene);
        EXPECT_EQ(range.startFrame, c.startFrame) << c.what;
        EXPECT_EQ(range.frameCount, c.frameCount) << c.what;
        EXPECT_EQ(range.startSample, c.startSample) << c.what;
        EXPECT_EQ(range.sampleCount, c.sampleCount) << c.what;
    }
}

TEST_F(OutputFetchTest, FramesAreClampedToTheSceneAndRenderedOnce)
{
    auto file = make(ExportTest::smallScene(6, 4, 9));
    struct Case {
        int asked;
        int delivered;
    };
    // Requests are clamped to frames 0 through 9, the range the deliveries show, so INT32_MIN
    // gives frame 0 and INT32_MAX gives frame 9.
    for (const Case c : {Case{-5, 0}, Case{3, 3}, Case{9, 9}, Case{50, 9}, Case{INT32_MAX, 9}, Case{INT32_MIN, 0}}) {
        const auto image = file->getVideoFrame(c.asked, DXGI_FORMAT_B8G8R8X8_UNORM, false);
        ASSERT_TRUE(image) << c.asked;
        EXPECT_EQ(image->row(0)[0], ExportTest::pictureByte(c.delivered, 0, 0, 0)) << c.asked;
    }
    // Frame 9 was cached after its first request.
    const std::vector<int> rendered = renderer.takeVideoFrames();
    // Frame 9 was asked for three times (as 9, 50 and INT32_MAX) but rendered only once.
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), 9), 1);
}

TEST_F(OutputFetchTest, PreReadQueuesHalfAheadAndKeepsThatManyFrames)
{
    struct Case {
        int preRead;
        int stored;
        std::vector<int> queued;
    };
    // A pre-read of 0 is stored as 1. A request queues the frame plus half the pre-read ahead: a
    // pre-read of 4 queues 4 and then 5, 6, and a pre-read of 10 queues up to 4 + 5 = 9.
    const Case cases[] = {
        {0, 1, {4}},
        {1, 1, {4}},
        {4, 4, {4, 5, 6}},
        {10, 10, {4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        auto file = make(ExportTest::smallScene(6, 4, 19));
        renderer.takeVideoFrames();
        file->setVideoPreRead(c.preRead);
        EXPECT_EQ(file->getVideoPreRead(), c.stored);
        ASSERT_TRUE(file->getVideoFrame(4, DXGI_FORMAT_B8G8R8X8_UNORM, false));
        // Frames ahead are rendered by the cache worker, so the test waits for it to go idle
        // before taking the rendered list.
        videoCache.worker().waitIdle();
        std::vector<int> rendered = renderer.takeVideoFrames();
        std::sort(rendered.begin(), rendered.end());
        EXPECT_EQ(rendered, c.queued) << c.preRead;
        EXPECT_LE(videoCache.getEntryCount(), size_t(c.stored)) << c.preRead;
    }
}

TEST_F(OutputFetchTest, FramesAheadAreStartedOnceEachBeforeTheirLoadsAskForThem)
{
    struct Case {
        int preRead;
        std::vector<int> asked;
        std::vector<int> started;
    };
    // With a pre-read of 4, asking for frame 3 starts frames up to 5. Starts stop at the last
    // frame, 9, and frames already started are not started again.
    const Case cases[] = {
        {1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {4, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}},
        // The last frame is never passed; a frame asked for again is not started again.
        {4, {7, 8, 9, 9, 8}, {7, 8, 9}},
        {10, {0}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        auto file = make(ExportTest::smallScene(6, 4, 9));
        file->setVideoPreRead(c.preRead);
        renderer.startedFrames.clear();
        for (const int frame : c.asked) {
            const auto image = file->getVideoFrame(frame, DXGI_FORMAT_B8G8R8X8_UNORM, true);
            ASSERT_TRUE(image) << frame;
            EXPECT_EQ(image->row(0)[0], ExportTest::pictureByte(frame, 0, 0, 0)) << frame;
        }
        videoCache.worker().waitIdle();
        // The worker appends to startedFrames, so the list is read under the renderer's mutex.
        const std::lock_guard lock(renderer.mutex);
        EXPECT_EQ(renderer.startedFrames, c.started) << c.preRead;
    }
}

TEST_F(OutputFetchTest, AReleasedFrameLeavesTheCacheAndIsRenderedAgainWhenAskedForAgain)
{
    auto file = make(ExportTest::smallScene(6, 4, 9));
    file->setVideoPreRead(4);
    // After frame f is released, only the frames ahead remain cached, at most f + 1 and f + 2,
    // which gives min(9 - f, 2) entries near the end.
    for (int frame = 0; frame <= 9; ++frame) {
        ASSERT_TRUE(file->getVideoFrame(frame, DXGI_FORMAT_B8G8R8X8_UNORM, true)) << frame;
        file->releaseVideoFrame(frame);
        videoCache.worker().waitIdle();
        EXPECT_FALSE(videoCache.find(frame)) << frame;
        // Only the frames ahead stay: the written ones hold no memory.
        EXPECT_EQ(videoCache.getEntryCount(), size_t(std::min(9 - frame, 2))) << frame;
    }
    renderer.takeVideoFrames();
    // Frame 3 was released earlier, so asking for it again renders it once more.
    const auto again = file->getVideoFrame(3, DXGI_FORMAT_B8G8R8X8_UNORM, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->row(0)[0], ExportTest::pictureByte(3, 0, 0, 0));
    const std::vector<int> rendered = renderer.takeVideoFrames();
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), 3), 1);
    // Frames outside the scene are clamped as the fetch clamps them; nothing else is dropped.
    ASSERT_TRUE(file->getVideoFrame(9, DXGI_FORMAT_B8G8R8X8_UNORM, true));
    videoCache.worker().waitIdle();
    // INT32_MAX clamps to frame 9 and releases it. INT32_MIN clamps to frame 0, which is not
    // cached. Frame 3 and the frames ahead of it, 4 and 5, stay.
    file->releaseVideoFrame(INT32_MAX);
    file->releaseVideoFrame(INT32_MIN);
    EXPECT_FALSE(videoCache.find(9));
    for (const int kept : {3, 4, 5}) {
        EXPECT_TRUE(videoCache.find(kept)) << kept;
    }
}

TEST_F(OutputFetchTest, AFrameThatFailsGivesNothingToItsWaiter)
{
    auto file = make(ExportTest::smallScene());
    // The fake renderer fails frame 3, so that request returns null. The next frame still comes
    // back.
    renderer.failing = {3};
    EXPECT_FALSE(file->getVideoFrame(3, DXGI_FORMAT_B8G8R8X8_UNORM, false));
    EXPECT_TRUE(file->getVideoFrame(4, DXGI_FORMAT_B8G8R8X8_UNORM, false));
}

TEST_F(OutputFetchTest, ReadAudioCrossesFramesAndStopsAtTheSceneEnd)
{
    // 44100 Hz at 30 fps: 1470 samples a frame; 10 frames hold 14700.
    struct Case {
        const char* what;
        int64_t first;
        int64_t count;
        int preRead;
        int64_t expected;
    };
    // "past the end" gets 14700 - 14000 = 700 samples. A negative first sample or one past the end
    // gets none, and INT64_MAX is cut to the 14700 samples the scene holds.
    const Case cases[] = {
        {"inside one frame", 100, 200, 1, 200},
        {"across three frames", 1000, 3000, 1, 3000},
        {"with pre-read 10", 1000, 3000, 10, 3000},
        {"past the end", 14000, 5000, 1, 700},
        {"beyond the end", 20000, 100, 1, 0},
        {"negative first", -5, 100, 1, 0},
        {"no samples", 0, 0, 1, 0},
        {"huge count", 0, INT64_MAX, 1, 14700},
    };
    for (const Case& c : cases) {
        auto file = make(ExportTest::smallScene());
        file->setAudioPreRead(c.preRead);
        // Tag 1 gives 4-byte blocks of 16-bit samples and tag 3 gives 8-byte blocks of floats. The
        // checks read the second channel, at offset 2 and offset 4 respectively.
        for (const int tag : {1, 3}) {
            Media::RawAudioBuffer target;
            file->readAudio(target, c.first, c.count, tag);
            ASSERT_EQ(target.sampleCount, uint32_t(c.expected)) << c.what;
            EXPECT_EQ(target.blockAlign, tag == 1 ? 4u : 8u);
            EXPECT_GE(target.data.size(), target.sampleCount * target.blockAlign);
            // Every 97th sample is checked, from the start of each read.
            for (uint32_t i = 0; i < target.sampleCount; i += 97) {
                const int16_t expected = sampleValue(c.first + i, 1);
                if (tag == 1) {
                    int16_t value = 0;
                    std::memcpy(&value, static_cast<const uint8_t*>(target.data.data()) + i * 4 + 2, 2);
                    EXPECT_EQ(value, expected) << c.what << " sample " << i;
                } else {
                    float value = 0;
                    std::memcpy(&value, static_cast<const uint8_t*>(target.data.data()) + i * 8 + 4, 4);
                    // The float form is the 16-bit value divided by 32768, compared exactly.
                    EXPECT_EQ(value, float(expected) / 32768.0f) << c.what << " sample " << i;
                }
            }
        }
    }
}

TEST_F(OutputFetchTest, AnUnknownAudioTagThrows)
{
    auto file = make(ExportTest::smallScene());
    Media::RawAudioBuffer target;
    // Tag 2 is neither of the tags accepted above, so readAudio throws.
    EXPECT_THROW(file->readAudio(target, 0, 100, 2), System::Exception);
}

} // namespace
