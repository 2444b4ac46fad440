/*
 * Drives the media-time arithmetic of InputMovieEffect through a fake input plugin registered with
 * the input service. TestMovie supplies the position, speed, file and loop items that the base
 * reads through pointers. Each case sets their tracks, builds an object with section points, and
 * asks for the video and audio play time, play rate or elapsed time at one frame. The last test
 * checks that media information is cached per effect and read again only after the global media
 * change count moves.
 */
#include "EffectTestSupport.h"

#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "plugin/input/ReadBuffers.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using EffectTest::makeContext;
using EffectTest::makeObject;
using EffectTest::setTrack;

namespace {

// "ten.tst": 300 video frames at 30 fps; "sound.tst": 5 s of audio at 48 kHz, two tracks; any other
// name cannot be read.
class FakeReader : public Plugin::InputPlugin {
public:
    FakeReader()
        : InputPlugin(L"fake", std::wstring(L"TstFile (*.tst)\0*.tst\0\0", 24), Flags{Flag::video, Flag::audio})
    {
    }

    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int) override
    {
        // Counted on every call, so the caching test can tell whether the file was opened again.
        ++opens;
        auto file = std::make_shared<Plugin::InputFile>();
        if (path == L"ten.tst") {
            file->flags = Plugin::InputFile::Flag::video;
            // 300 frames at 30 / 1 fps make a 10 s video.
            file->frameNum = 300;
            file->rate = 30;
            file->scale = 1;
            file->format = 107;
            return file;
        }
        if (path == L"sound.tst") {
            file->flags = Plugin::InputFile::Flags{Plugin::InputFile::Flag::audio, Plugin::InputFile::Flag::multiTrack};
            // 240000 samples at 48000 Hz make 5 s.
            file->sampleNum = 240000;
            file->sampleRate = 48000;
            file->audioTrackNum = 2;
            return file;
        }
        // Any other path fails to open, which updateMediaInfo reports as false.
        return nullptr;
    }

    int opens = 0;
};

class TestMovie : public Effect::EffectBase, public Effect::InputMovieEffect {
public:
    explicit TestMovie(Effect::MediaFileKind wantedMedia = Effect::MediaFileKind::video)
        : EffectBase(L"動画", KindInput, MediaVideo), InputMovieEffect(wantedMedia, &position, &speed, &file, &loop)
    {
        initPlayPositionItem();
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TestMovie>(); }

    Effect::EffectItemNumber position{items, L"再生位置", 0, 0, 20000, 0.001};
    Effect::EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    Effect::EffectItemFile file{items, L"ファイル", L"\0", L"ten.tst"};
    Effect::EffectItemCheck loop{items, L"ループ再生", false};
};

class InputMovieEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::Singleton<Plugin::InputService>::get().registerPlugin(reader);
        System::Singleton<Plugin::InputService>::get().updateExtTypeList();
    }

    Render::RenderContext at(const std::shared_ptr<Edit::Object>& object, int frame, int extension = 0)
    {
        Render::RenderContext context = makeContext(object, frame);
        context.scene = &scene;
        context.frameExtension = extension;
        return context;
    }

    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    System::SingletonHolder<Plugin::InputService> service;
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    // 30 fps.
    Edit::Scene scene{1, 0};
};

TEST_F(InputMovieEffectTest, MediaTimesOfFrames)
{
    struct Case {
        const char* title;
        const wchar_t* positionMovement;
        std::vector<double> position;
        const wchar_t* speedMovement;
        std::vector<double> speed;
        bool loop;
        int start, end;
        std::vector<int> points;
        int frame, extension;
        double video, audio;
    };
    // Times add up section by section: frame 60 in the second section is 50 frames at 100 % plus
    // 10 at 200 %, giving 50 / 30 + 20 / 30 s. With 再生範囲 the position is a range. Reverse play
    // starts at its end, 6, and falls to 5 after 30 frames. A loop over [0, 4] at frame 285 is 9.5
    // s mod 4 = 1.5. An end of 0 means the source's end.
    const Case cases[] = {
        {"constant speed from 5 s", L"移動無し", {5}, L"移動無し", {100}, false, 30, 89, {}, 45, 0, 5.5, 5.5},
        {"first section at 100 %",
         L"移動無し",
         {0},
         L"直線移動",
         {100, 200, 200},
         false,
         0,
         99,
         {50},
         25,
         0,
         25.0 / 30,
         25.0 / 30},
        {"second section twice as fast",
         L"移動無し",
         {0},
         L"直線移動",
         {100, 200, 200},
         false,
         0,
         99,
         {50},
         60,
         0,
         50.0 / 30 + 20.0 / 30,
         50.0 / 30 + 20.0 / 30},
        {"reverse starts at the range end", L"再生範囲", {2, 6}, L"移動無し", {-100}, false, 0, 119, {}, 0, 0, 6, 11},
        {"reverse runs down", L"再生範囲", {2, 6}, L"移動無し", {-100}, false, 0, 119, {}, 30, 0, 5, 5},
        {"loop over [0, 4]", L"再生範囲", {0, 4}, L"移動無し", {100}, true, 0, 299, {}, 285, 0, 1.5, 1.5},
        {"end 0 plays to the source's end", L"再生範囲", {3, 0}, L"移動無し", {100}, false, 0, 299, {}, 150, 0, 8, 8},
        {"past the source", L"再生範囲", {3, 0}, L"移動無し", {100}, false, 0, 299, {}, 240, 0, 10, 11},
        {"before the range", L"再生範囲", {2, 6}, L"移動無し", {100}, false, 30, 299, {}, 0, 0, 2, 11},
        {"frame extension runs past the range",
         L"再生範囲",
         {0, 1},
         L"移動無し",
         {100},
         false,
         0,
         29,
         {},
         29,
         3,
         32.0 / 30,
         11},
        {"without extension the range ends", L"再生範囲", {0, 1}, L"移動無し", {100}, false, 0, 59, {}, 32, 0, 1, 11},
        {"extension stops at the source's end", L"移動無し", {8}, L"移動無し", {100}, false, 0, 59, {}, 59, 3, 10, 11},
        {"a moving position is the time itself",
         L"直線移動",
         {1, 3},
         L"移動無し",
         {100},
         false,
         0,
         100,
         {},
         50,
         0,
         2,
         2},
    };
    // Extension frames count as time past the range: frame 29 plus 3 is 32 / 30 s, beyond a range
    // ending at 1. Position 8 at frame 59 plus 3 would be about 10.07 s, so it stops at the 10 s
    // source end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TestMovie movie;
        ASSERT_TRUE(movie.updateMediaInfo());
        setTrack(movie.position, c.positionMovement, c.position);
        setTrack(movie.speed, c.speedMovement, c.speed);
        movie.loop.value = c.loop;
        const auto object = makeObject(c.start, c.end, c.points);
        const Render::RenderContext context = at(object, c.frame, c.extension);
        EXPECT_NEAR(movie.getVideoPlayTime(context), c.video, 1e-5);
        EXPECT_NEAR(movie.getAudioPlayTime(context), c.audio, 1e-5);
    }
}

TEST_F(InputMovieEffectTest, PlayRateFollowsTheSectionAndThePositionsDirection)
{
    TestMovie movie;
    ASSERT_TRUE(movie.updateMediaInfo());
    const auto object = makeObject(0, 99, {50});
    setTrack(movie.speed, L"直線移動", {100, 200, 200});
    // As the expectations show, the rate is the speed key at its section's start: 1.0 in the first
    // section and 2.0 from frame 50.
    EXPECT_DOUBLE_EQ(movie.getPlayRate(at(object, 10)), 1.0);
    EXPECT_DOUBLE_EQ(movie.getPlayRate(at(object, 60)), 2.0);
    // Scaled elapsed is the current rate times the whole elapsed time, 2 × 60 / 30 = 4 s, not the
    // section sum used for the play time.
    EXPECT_NEAR(movie.getScaledElapsed(at(object, 60)), 2.0 * 60 / 30, 1e-9);

    // A position falling from 5 to 1 in the first section turns the rate negative there; the flat
    // second section keeps the speed's 2.0.
    setTrack(movie.position, L"直線移動", {5, 1, 1});
    EXPECT_DOUBLE_EQ(movie.getPlayRate(at(object, 10)), -1.0);
    EXPECT_DOUBLE_EQ(movie.getPlayRate(at(object, 60)), 2.0);
}

TEST_F(InputMovieEffectTest, MediaInformationIsReadAgainOnlyAfterAMediaChange)
{
    TestMovie movie;
    ASSERT_TRUE(movie.updateMediaInfo());
    ASSERT_TRUE(movie.updateMediaInfo());
    const Effect::InputMovieEffect::MediaInfo video = movie.getMediaInfo();
    EXPECT_DOUBLE_EQ(video.duration, 10.0);
    EXPECT_DOUBLE_EQ(video.frameRate, 30.0);
    EXPECT_TRUE(video.isYUY2);
    const int opens = reader->opens;

    movie.file.path = L"sound.tst";
    EXPECT_TRUE(movie.updateMediaInfo()) << "still the cached record";
    EXPECT_EQ(reader->opens, opens);
    // Bumping the media change count makes the next call read again, and this video movie finds no
    // video in sound.tst.
    Effect::InputMovieEffect::incrementMediaChangeCount();
    EXPECT_FALSE(movie.updateMediaInfo()) << "sound.tst has no video";

    TestMovie sound(Effect::MediaFileKind::audio);
    sound.file.path = L"sound.tst";
    ASSERT_TRUE(sound.updateMediaInfo());
    EXPECT_DOUBLE_EQ(sound.getMediaInfo().duration, 5.0);
    EXPECT_EQ(sound.getMediaInfo().trackCount, 2);
    EXPECT_DOUBLE_EQ(sound.getMediaInfo().frameRate, 0.0);

    sound.file.path = L"broken.tst";
    // forgetMediaInfo drops the cached record, so the broken path is opened and the record comes
    // back empty.
    sound.forgetMediaInfo();
    EXPECT_FALSE(sound.updateMediaInfo());
    EXPECT_DOUBLE_EQ(sound.getMediaInfo().duration, 0.0);
    EXPECT_FALSE(sound.getMediaInfo().hasAudio);
}

} // namespace
