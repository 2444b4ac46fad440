/*
 * Tests the time control effect, which moves the objects it reaches to another point of its own
 * span. makeControl builds a control from a TimeSetting. expectedFrame computes the target
 * separately: the frame f into the span is floored to a multiple of hold, multiplied by
 * repetitions, wrapped modulo n + 1, then read through 位置 as a percentage of n. The video, audio
 * and table tests compare preInputVideo, preInputAudio and getMappedFrame with that result.
 * TimeControlRenderTest places probe objects on layers and renders whole frames through
 * RenderVideoWorker to see which layers receive the mapped time.
 */
#include "EffectTestSupport.h"
#include "system/Seam.h"

#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/builtin/TimeControl.h"
#include "event/EventService.h"
#include "media/RenderBuffer.h"
#include "render/RenderVideoWorker.h"
#include "render/context/AudioRenderContext.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using EffectTest::makeContext;
using EffectTest::makeObject;
using EffectTest::setTrack;

namespace {

// The span of the control: frames 20 to 120, n = 100.
constexpr int spanStart = 20;
constexpr int spanEnd = 120;

// A heldAt of -1 selects the linear track. The defaults of one repetition and one held frame make
// the mapping the identity.
struct TimeSetting {
    const char* name;
    // 位置 as the prototype sets it up (0 to 100 over the span), or held at a value.
    double heldAt = -1;
    int repetitions = 1;
    int hold = 1;
};

std::shared_ptr<Effect::TimeControl> makeControl(const TimeSetting& setting)
{
    auto control = std::make_shared<Effect::TimeControl>();
    // A negative heldAt gives a two-key 直線移動(時間制御) track from 0 to 100; otherwise a single-key
    // 移動無し track holds the value.
    if (setting.heldAt < 0) {
        setTrack(control->position, L"直線移動(時間制御)", {0, 100});
    } else {
        setTrack(control->position, L"移動無し", {setting.heldAt});
    }
    control->repetitions.value = setting.repetitions;
    control->hold.value = setting.hold;
    return control;
}

// Frames into the span, independent of the mapping code: 位置 read at g, g from the setting.
double expectedFrame(const TimeSetting& setting, int f)
{
    const int n = spanEnd - spanStart;
    const int h = setting.hold;
    // Example with hold 3 and f 5: 5 - 5 % 3 = 3, so g = 3 and the frame is 23. With two
    // repetitions and f 51: 102 mod 101 = 1, so the frame is 21.
    const int g = ((f - f % h) * setting.repetitions) % (n + 1);
    // On the linear track the percentage is 100g / n, so the result reduces to spanStart + g. A
    // held value ignores g entirely.
    const double percent = setting.heldAt < 0 ? 100.0 * g / n : setting.heldAt;
    return spanStart + percent * 0.01 * n;
}

const TimeSetting settings[] = {
    {"defaults (identity)"},
    {"held at 50", 50},
    {"repeated twice", -1, 2},
    {"three frames held", -1, 1, 3},
    {"repeated three times, two frames held", -1, 3, 2},
};

TEST(TimeControlTest, VideoFramesFollowTheMappingTable)
{
    auto object = makeObject(spanStart, spanEnd);
    for (const TimeSetting& setting : settings) {
        auto control = makeControl(setting);
        // These frames cover the span's start, the edges of held groups, the wrap from 50 to 51
        // under two repetitions, and the span's last frame.
        for (int f : {0, 1, 2, 3, 4, 5, 10, 49, 50, 51, 99, 100}) {
            Render::RenderContext context = makeContext(object, spanStart + f);
            control->preInputVideo(context);
            const double expected = expectedFrame(setting, f);
            EXPECT_NEAR(context.time, expected, 1e-6) << setting.name << " f=" << f;
            // frame is the truncated mapped time; a time of 70.5 gives frame 70.
            EXPECT_EQ(context.frame, static_cast<int>(expected)) << setting.name << " f=" << f;
        }
    }
}

TEST(TimeControlTest, TheCasesOfTheTableMapAsStated)
{
    struct Case {
        TimeSetting setting;
        int f;
        double mapped;
    };
    const Case cases[] = {
        {{"identity"}, 0, 0},
        {{"identity"}, 37, 37},
        {{"identity"}, 100, 100},
        {{"held", 50}, 0, 50},
        {{"held", 50}, 100, 50},
        // g = 2f mod 101: 0, 2, ..., 100, then 1, 3, ...
        {{"twice", -1, 2}, 1, 2},
        {{"twice", -1, 2}, 50, 100},
        {{"twice", -1, 2}, 51, 1},
        {{"twice", -1, 2}, 100, 99},
        {{"held three", -1, 1, 3}, 2, 0},
        {{"held three", -1, 1, 3}, 3, 3},
        {{"held three", -1, 1, 3}, 5, 3},
        {{"held three", -1, 1, 3}, 100, 99},
    };
    auto object = makeObject(spanStart, spanEnd);
    for (const Case& c : cases) {
        auto control = makeControl(c.setting);
        Render::RenderContext context = makeContext(object, spanStart + c.f);
        EXPECT_NEAR(control->getMappedFrame(context, c.setting.repetitions, c.setting.hold), spanStart + c.mapped, 1e-6)
            << c.setting.name << " f=" << c.f;
    }
}

TEST(TimeControlTest, AudioIgnoresTheHeldFramesAndMovesTheSamplePosition)
{
    Edit::Scene scene{1, 0};
    scene.audioRate = 44100;
    scene.videoRate = 30000;
    scene.videoScale = 1001;
    auto object = makeObject(spanStart, spanEnd);
    for (const TimeSetting& setting : settings) {
        auto control = makeControl(setting);
        // Audio ignores hold, so the expected value comes from a copy with hold set to 1, while
        // the control itself keeps the original setting.
        TimeSetting unheld = setting;
        unheld.hold = 1;
        for (int f : {0, 1, 2, 7, 50, 51, 100}) {
            Render::AudioRenderContext context;
            context.scene = &scene;
            context.object = object;
            context.setFrame(spanStart + f);
            // The section is filled from the object at the context's frame and time before
            // preInputAudio reads it.
            Render::ObjectSection::set(context.section, *object, context.frame, context.time);
            const int count = context.sampleCount;
            control->preInputAudio(context);
            const double expected = expectedFrame(unheld, f);
            EXPECT_NEAR(context.time, expected, 1e-6) << setting.name << " f=" << f;
            EXPECT_EQ(context.frame, static_cast<int>(expected)) << setting.name << " f=" << f;
            // The start sample is audioRate × time × videoScale / videoRate, rounded. For time 20:
            // 44100 × 20 × 1001 / 30000 = 29429.4, which rounds to 29429.
            EXPECT_EQ(context.frameStartSample, std::llround(44100.0 * expected * 1001.0 / 30000.0))
                << setting.name << " f=" << f;
            // Only the position moves; the number of samples per frame stays as it was before the
            // call.
            EXPECT_EQ(context.sampleCount, count) << setting.name;
        }
    }
}

TEST(TimeControlTest, FileValuesBelowOneCountAsOne)
{
    auto object = makeObject(spanStart, spanEnd);
    auto control = makeControl({"identity"});
    // INT_MIN is included as the extreme value; every one of these still maps f = 7 to frame 27.
    for (int bad : {0, -5, INT_MIN}) {
        Render::RenderContext context = makeContext(object, spanStart + 7);
        EXPECT_NEAR(control->getMappedFrame(context, bad, bad), spanStart + 7, 1e-6) << bad;
    }
}

TEST(TimeControlTest, RegisteredPrototypeMapsToTheIdentity)
{
    Effect::TimeControl prototype;
    // The static default is set only around onRegistered and cleared afterwards, so later tests
    // see nullptr.
    Effect::EffectService::defaultTimeControlMovement = &Effect::findMovement(L"直線移動(時間制御)");
    prototype.onRegistered();
    Effect::EffectService::defaultTimeControlMovement = nullptr;
    EXPECT_EQ(prototype.position.movement->name, L"直線移動(時間制御)");
    ASSERT_EQ(prototype.position.getValueCount(), 2);
    EXPECT_EQ(prototype.position.getKeyValue(0), 0);
    EXPECT_EQ(prototype.position.getKeyValue(1), 100);
    EXPECT_EQ(prototype.target, Effect::EffectBase::TargetNone);
    EXPECT_EQ(prototype.media, Effect::EffectBase::MediaVideoAudio);
}

// Records the time each object of the frame was rendered at.
class TimeProbe : public Effect::EffectBase {
public:
    // Each record has the form "layer@frame/tenths of time"; "2@70/705" means layer 2 at frame 70
    // and time 70.5. The mutex guards the shared list while rendering writes to it and render()
    // reads it.
    TimeProbe(std::mutex& mutex, std::vector<std::string>& seen)
        : EffectBase(L"test-probe", KindInput, MediaVideo), mutex_(mutex), seen_(seen)
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void preInputVideo(Render::RenderContext& context) override
    {
        const std::lock_guard lock(mutex_);
        seen_.push_back(std::to_string(context.layer) + "@" + std::to_string(context.frame) + "/" +
                        std::to_string(static_cast<int>(std::lround(context.time * 10))));
    }
    // No image is produced; the probe exists only to record times.
    ImagePtr inputVideo(Render::RenderContext&) override { return nullptr; }

private:
    std::mutex& mutex_;
    std::vector<std::string>& seen_;
};

// A lookup that finds no effect, installed through the seam for the fixture's lifetime.
class TimeNoLookup : public Edit::EffectLookup {
public:
    const Effect::EffectBase* findEffect(std::wstring_view) const override { return nullptr; }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { return nullptr; }
};

class TimeControlRenderTest : public Direct3DTest {
protected:
    TimeControlRenderTest() { lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup_); }
    // The worker goes first, while the lookup is still installed and the services it was built on
    // still exist.
    ~TimeControlRenderTest() override
    {
        worker_.reset();
        lookupInstalled_.reset();
    }

    Edit::Scene& scene() { return *edit_.getCurrentScene(); }

    // The probe object covers frames 0 to 300, so it exists at every frame the tests render. A
    // VideoOutput follows the probe on the same object.
    void placeProbe(int layer)
    {
        auto object = scene().addObject(layer, 0, 300);
        object->effects.push_back(std::make_shared<TimeProbe>(mutex_, seen_));
        object->effects.push_back(std::make_shared<Effect::VideoOutput>());
        scene().updateLayerObjects();
    }

    // layerRange sets how many following layers the control reaches. Test examples: range 2 on
    // layer 1 covers layers 2 and 3, while range 0 reaches every following layer.
    void placeControl(int layer, const TimeSetting& setting, int range)
    {
        auto control = makeControl(setting);
        control->layerRange.value = range;
        auto object = scene().addObject(layer, spanStart, spanEnd);
        object->hasLayerRange = true;
        object->effects.push_back(control);
        scene().updateLayerObjects();
    }

    std::vector<std::string> render(int frame)
    {
        // The worker is created once, on the first render, and reused afterwards.
        if (!worker_) {
            Render::RenderVideoWorker::Options options;
            options.temporaryImageCacheSize = 64 * 64 * 16;
            worker_ = std::make_unique<Render::RenderVideoWorker>(edit_, options);
        }
        {
            const std::lock_guard lock(mutex_);
            seen_.clear();
        }
        std::promise<void> done;
        // The callback fulfils the promise when the one-shot frame completes. The wait is capped
        // at 30 seconds before the records are read under the lock.
        worker_->requestRenderingFrame(Render::RenderTaskType::OneShot, frame,
                                       [&done](int, Media::RenderBuffer&, Anchor::AnchorList&) { done.set_value(); });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const std::lock_guard lock(mutex_);
        return seen_;
    }

    TimeNoLookup lookup_;
    Event::EventService events_;
    Edit::EditService edit_{events_};
    std::mutex mutex_;
    std::vector<std::string> seen_;
    std::unique_ptr<Render::RenderVideoWorker> worker_;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

TEST_F(TimeControlRenderTest, TheLayersOfTheRangeRenderAtTheMappedTime)
{
    scene().videoWidth = 16;
    scene().videoHeight = 8;
    placeProbe(0);
    // Held at 50.5 %: frame 70.5 of the span, for layers 2 and 3 only.
    placeControl(1, {"held", 50.5}, 2);
    placeProbe(2);
    placeProbe(3);
    placeProbe(4);
    // Frame 30 is 10 frames into the span. Layers 2 and 3 get 20 + 50.5 = 70.5, recorded as
    // "70/705". Layer 0, above the control, and layer 4, beyond the range, keep 30.
    EXPECT_EQ(render(30), (std::vector<std::string>{"0@30/300", "2@70/705", "3@70/705", "4@30/300"}));
    // Outside the control's span every layer keeps its own time.
    EXPECT_EQ(render(130), (std::vector<std::string>{"0@130/1300", "2@130/1300", "3@130/1300", "4@130/1300"}));
}

TEST_F(TimeControlRenderTest, ARangeOfZeroReachesEveryFollowingLayer)
{
    scene().videoWidth = 16;
    scene().videoHeight = 8;
    placeControl(0, {"twice", -1, 2}, 0);
    placeProbe(1);
    placeProbe(7);
    // f = 60: g = 120 mod 101 = 19.
    EXPECT_EQ(render(spanStart + 60), (std::vector<std::string>{"1@39/390", "7@39/390"}));
}

} // namespace
