/*
 * Runs scene-change scripts on both Lua engines inside frames of the real render video worker, on
 * a 16x8 scene. One layer shows the before picture up to frame 9 and the after picture from frame
 * 10, with the change object on the layer above covering frames 10 to 17. The fixture installs the
 * effect lookup, script runner and scene render seams before the worker is built, and releases the
 * worker first. Each frame is rendered through a promise and compared pixel by pixel with a
 * reference computed in C++. Further tests call `controlVideo`, a script filter and `getProgress`
 * directly.
 */
#include "effect/script/SceneChangeScript.h"

#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "effect/builtin/OutputEffects.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "media/RenderBuffer.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/EngineSceneRenders.h"
#include "render/RenderVideoWorker.h"
#include "render/context/RenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/ObjectContext.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

constexpr int width = 16;
constexpr int height = 8;
// The scene change runs from frame 10 to 17: progress (frame - 9) / 8, so that a slide by the
// screen width moves whole pixels.
constexpr int changeStart = 10;
// The end frame is inclusive, so the change spans 8 frames: progress steps by 1/8, and a slide by
// the screen width moves 2 pixels per frame.
constexpr int changeEnd = 17;

// The picture before the change: every column its own colour.
Pixel beforeAt(int x, int)
{
    // Red rises and green falls across columns 0 to 15, so every column differs: x = 15 gives red
    // 1 and green 0.
    return {x / 15.0f, 1.0f - x / 15.0f, 0.25f, 1.0f};
}

// The picture after it.
Pixel afterAt(int, int y)
{
    // Blue varies only by row, from 0.5 at y = 0 to 0.9375 at y = 7.
    return {0.1f, 0.2f, 0.5f + y / 16.0f, 1.0f};
}

std::vector<Pixel> scenePicture(Pixel (*at)(int, int))
{
    // Row-major order, so pixel (x, y) is at index y * width + x, as `expectPicture` reads it.
    std::vector<Pixel> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(at(x, y));
        }
    }
    return pixels;
}

Pixel mix(const Pixel& a, const Pixel& b, float t)
{
    // Linear blend of each channel: t = 0 gives a and t = 1 gives b.
    return {a[0] * (1 - t) + b[0] * t, a[1] * (1 - t) + b[1] * t, a[2] * (1 - t) + b[2] * t, a[3] * (1 - t) + b[3] * t};
}

// A whole-frame picture as the object's image.
class PictureInput : public Effect::EffectBase {
public:
    explicit PictureInput(Pixel (*at)(int, int)) : EffectBase(L"test-picture", KindInput, MediaVideo), at_(at) {}
    // The effect is used directly as placed, so no instance is ever created.
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // Every call builds a fresh half-float buffer of the whole frame from the picture function.
    ImagePtr inputVideo(Render::RenderContext&) override { return makeHalfBuffer(width, height, scenePicture(at_)); }

private:
    Pixel (*at_)(int, int);
};

// A lookup that finds nothing, installed in the constructor as the effect lookup seam.
class NoLookup : public Edit::EffectLookup {
public:
    const Effect::EffectBase* findEffect(std::wstring_view) const override { return nullptr; }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { return nullptr; }
};

// Scene-change scripts on the real Lua libraries in frames of the real video worker: layer 1
// shows the "before" picture up to frame 9 and the "after" picture from frame 10 on, and the
// scene change on layer 2 covers frames 10 to 17.
class SceneChangeScriptTest : public Direct3DTest, public ::testing::WithParamInterface<const char*> {
protected:
    SceneChangeScriptTest()
    {
        Support::copyLuaLibraries(install_.install());
        // The seams are installed before the worker is built from `edit_`.
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup_);
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        sceneRenders_.emplace(Render::SceneRenders::seam(), &Render::engineSceneRenders());
        scene().videoWidth = width;
        scene().videoHeight = height;
        // The layer-0 picture switches at the change start: the before picture on frames 0 to 9,
        // the after picture from frame 10.
        place(0, 0, changeStart - 1, std::make_shared<PictureInput>(&beforeAt));
        place(0, changeStart, 99, std::make_shared<PictureInput>(&afterAt));
        Render::RenderVideoWorker::Options options;
        // Room for one frame at 16 bytes per pixel, that is 16 * 8 * 16 = 2048.
        options.temporaryImageCacheSize = width * height * 16;
        worker_ = std::make_unique<Render::RenderVideoWorker>(edit_, options);
    }

    ~SceneChangeScriptTest() override
    {
        // The worker is released before the seams it renders with are uninstalled, and the seams
        // go in reverse order of installation.
        worker_.reset();
        sceneRenders_.reset();
        runnerInstalled_.reset();
        lookupInstalled_.reset();
    }

    Edit::Scene& scene() { return *edit_.getCurrentScene(); }

    std::shared_ptr<Edit::Object> place(int layer, int start, int end, std::shared_ptr<Effect::EffectBase> first)
    {
        auto object = scene().addObject(layer, start, end);
        // Only input effects get a `VideoOutput` after them. A scene change is placed alone.
        const bool input = first->kind == Effect::EffectBase::KindInput;
        object->effects.push_back(std::move(first));
        if (input) {
            object->effects.push_back(std::make_shared<Effect::VideoOutput>());
        }
        // Layer objects are refreshed after each add, before any frame is rendered.
        scene().updateLayerObjects();
        return object;
    }

    // A scene-change script registered from a file, on the fixture's engine.
    std::shared_ptr<Effect::SceneChangeScript> sceneChange(const std::string& text)
    {
        auto prototype = std::make_shared<Effect::SceneChangeScript>(L"test");
        // The prototype creates the shared resources and takes the script for the engine named by
        // the test parameter. The instance then shares them.
        prototype->createCommonResource();
        prototype->setScriptSource({L"test change", text}, {}, nullptr, GetParam());
        auto instance = std::static_pointer_cast<Effect::SceneChangeScript>(prototype->createInstance());
        instance->shareResource(*prototype);
        // Prototypes are kept for the whole test so that the resources shared with their instances
        // stay alive.
        prototypes_.push_back(prototype);
        return instance;
    }

    void placeSceneChange(const std::string& text)
    {
        // The first call places the change object. Later calls swap its effect, so every case runs
        // on the same span.
        if (!change_) {
            change_ = place(1, changeStart, changeEnd, sceneChange(text));
            return;
        }
        change_->effects.front() = sceneChange(text);
    }

    std::vector<Pixel> render(int frame)
    {
        std::promise<std::vector<Pixel>> done;
        // One-shot render of a single frame. The callback reads the pixels under the GPU context
        // lock and hands them over through the promise.
        worker_->requestRenderingFrame(Render::RenderTaskType::OneShot, frame,
                                       [this, &done](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                           const Gpu::ContextLock lock(*service().context);
                                           done.set_value(readHalfPixels(service(), buffer.createShaderResourceView()));
                                       });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    // progress(10) = 1/8 = 0.125 and progress(17) = 8/8 = 1; this matches `getProgress` inside the
    // span.
    static float progress(int frame) { return (frame - changeStart + 1) / float(changeEnd - changeStart + 1); }

    static void expectPicture(const std::vector<Pixel>& frame, const std::function<Pixel(int, int)>& expected,
                              const std::string& what)
    {
        // A failed assert returns from this helper only, which ends the comparison of that frame.
        ASSERT_EQ(frame.size(), size_t(width * height)) << what;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Pixel want = expected(x, y);
                const Pixel& got = frame[y * width + x];
                for (int c = 0; c < 4; ++c) {
                    ASSERT_NEAR(got[c], want[c], 0.01f) << what << " at " << x << "," << y << " channel " << c;
                }
            }
        }
    }

    TempInstall install_;
    System::SingletonHolder<Plugin::ScriptService> scripts_;
    NoLookup lookup_;
    Event::EventService events_;
    Edit::EditService edit_{events_};
    std::vector<std::shared_ptr<Effect::SceneChangeScript>> prototypes_;
    std::shared_ptr<Edit::Object> change_;
    std::unique_ptr<Render::RenderVideoWorker> worker_;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
    std::optional<System::SeamInstall<const Render::SceneRenders*>> sceneRenders_;
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

TEST_P(SceneChangeScriptTest, ScriptsDrawTheBeforeFrameOverTheFrameAsAnIndependentReferenceDoes)
{
    struct Case {
        const char* name;
        const char* script;
        // The expected pixel at progress t.
        std::function<Pixel(int x, int y, float t)> expected;
    };
    const Case cases[] = {
        {"crossfade", "obj.alpha = 1 - obj.getvalue('scenechange') obj.draw()",
         [](int x, int y, float t) { return mix(beforeAt(x, y), afterAt(x, y), t); }},
        {"crossfade by argument", "obj.draw(0, 0, 0, 1, 1 - obj.getvalue('scenechange'))",
         [](int x, int y, float t) { return mix(beforeAt(x, y), afterAt(x, y), t); }},
        {"slide out to the left", "obj.draw(-obj.screen_w * obj.getvalue('scenechange'))",
         [](int x, int y, float t) {
             // At frame 11, t = 0.25 and the shift is 4, so column x shows before column x + 4
             // while x < 12 and the after picture from x = 12.
             const int from = x + static_cast<int>(width * t);
             return from < width ? beforeAt(from, y) : afterAt(x, y);
         }},
        {"through the temporary buffer",
         "obj.setoption('drawtarget', 'tempbuffer', obj.screen_w, obj.screen_h) obj.draw(4) "
         "obj.setoption('drawtarget', 'framebuffer') obj.copybuffer('obj', 'tmp') obj.draw()",
         [](int x, int y, float) { return x >= 4 ? beforeAt(x - 4, y) : afterAt(x, y); }},
        {"coloured polygon on the left half",
         "obj.drawpoly({{-8, -4, 0, 0, 1, 0, 1}, {0, -4, 0, 0, 1, 0, 1}, {0, 4, 0, 0, 1, 0, 1}, {-8, 4, 0, 0, 1, 0, "
         "1}})",
         [](int x, int y, float) {
             // The corners -8..0 by -4..4, relative to the centre, cover columns 0 to 7 and every
             // row.
             return x < 8 ? Pixel{0, 1, 0, 1} : afterAt(x, y);
         }},
        {"no drawing", "local t = obj.getvalue('scenechange')", [](int x, int y, float) { return afterAt(x, y); }},
    };
    for (const Case& c : cases) {
        placeSceneChange(c.script);
        Support::LogCapture log;
        // Frames 10, 11, 13 and 17 give t = 0.125, 0.25, 0.5 and 1.
        for (int frame : {changeStart, changeStart + 1, changeStart + 3, changeEnd}) {
            const float t = progress(frame);
            expectPicture(
                render(frame), [&](int x, int y) { return c.expected(x, y, t); },
                std::string(c.name) + " at frame " + std::to_string(frame));
        }
        // Outside the change the layers show as they are.
        expectPicture(render(changeStart - 1), beforeAt, std::string(c.name) + " before");
        expectPicture(render(changeEnd + 1), afterAt, std::string(c.name) + " after");
        // A fresh log per case, so each case must run without any warning.
        EXPECT_THAT(log.of("WARN"), ElementsAre()) << c.name;
    }
}

TEST_P(SceneChangeScriptTest, TheScriptReadsTheProgressThroughItsSpan)
{
    placeSceneChange("debug_print(string.format('%.4f', obj.getvalue('scenechange')))");
    Support::LogCapture log;
    for (int frame : {changeStart, changeStart + 3, changeEnd}) {
        render(frame);
    }
    // Script prints are logged with the script name "test change" in front.
    EXPECT_THAT(log.of("SCRIPT"), ElementsAre("test change|0.1250", "test change|0.5000", "test change|1.0000"));
}

TEST_P(SceneChangeScriptTest, TheBeforeFrameHoldsOnlyTheLayersAboveTheChange)
{
    // Drawn over the change: its own layers only, never part of the picture it replaces.
    place(3, 0, 99, std::make_shared<PictureInput>([](int, int) { return Pixel{1, 1, 1, 1}; }));
    placeSceneChange("debug_print(obj.w .. 'x' .. obj.h) "
                     "for _, x in ipairs({0, 15}) do debug_print(table.concat({obj.getpixel(x, 0, 'rgb')}, ' ')) end");
    Support::LogCapture log;
    render(changeStart + 3);
    // 16x8 and row 0 at columns 0 and 15 match `beforeAt` in 8-bit (0.25 gives 64), with no white:
    // the before frame does not hold the top layer.
    EXPECT_THAT(log.of("SCRIPT"),
                ElementsAre("test change|16x8", "test change|0 255 64 255", "test change|255 0 64 255"));
}

TEST_P(SceneChangeScriptTest, AChangeAtTheSceneStartReplacesAnEmptyFrame)
{
    // At frame 0 nothing precedes the change, so obj is an empty 16x8 image of transparent black.
    // Drawing it leaves layer 0 as it is.
    place(1, 0, 7,
          sceneChange("debug_print(obj.w .. 'x' .. obj.h .. ' ' .. table.concat({obj.getpixel(3, 3, 'rgb')}, ' ')) "
                      "obj.draw()"));
    Support::LogCapture log;
    expectPicture(render(0), beforeAt, "first frame");
    EXPECT_THAT(log.of("SCRIPT"), ElementsAre("test change|16x8 0 0 0 0"));
    EXPECT_THAT(log.of("WARN"), ElementsAre());
}

TEST_P(SceneChangeScriptTest, OutsideASceneChangeTheProgressIsZero)
{
    auto prototype = std::make_shared<Effect::ScriptFilter>(L"test");
    prototype->createCommonResource();
    prototype->setScriptSource({L"filter", "debug_print(tostring(obj.getvalue('scenechange')))"}, {}, nullptr,
                               GetParam());
    auto object = place(3, 0, 99, std::make_shared<PictureInput>(&afterAt));
    // A script filter on a plain object at frame 20, called directly, reads the progress as 0.
    Render::RenderContext context = Support::objectContextAt(scene(), object, 20);
    Support::LogCapture log;
    prototype->filterVideo(context, nullptr);
    EXPECT_THAT(log.of("SCRIPT"), ElementsAre("filter|0"));
}

TEST_P(SceneChangeScriptTest, AFailingRunIsLoggedAndSparesTheFollowingFrames)
{
    // The script fails while progress is below 0.5: frames 11 and 12 fail, while frames 13 and 17
    // draw the before frame.
    placeSceneChange("if obj.getvalue('scenechange') < 0.5 then error('boom') end obj.draw()");
    Support::LogCapture log;
    // A failed run leaves the frame as the layers below drew it.
    expectPicture(render(changeStart + 1), afterAt, "failing frame");
    const auto warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("Effect::SceneChangeScript::controlVideo|script exception: "));
    EXPECT_THAT(warnings[0], HasSubstr("boom"));
    EXPECT_THAT(log.of("SCRIPT"), ElementsAre(HasSubstr("boom")));

    log.clear();
    expectPicture(render(changeStart + 3), beforeAt, "next frame");
    expectPicture(render(changeStart + 2), afterAt, "failing again");
    expectPicture(render(changeEnd), beforeAt, "last frame");
    // After the clear only frame 12's failure warns, so successful runs log nothing and the first
    // failure did not disable the script.
    EXPECT_EQ(log.of("WARN").size(), 1u);
}

TEST_P(SceneChangeScriptTest, WithoutABeforeFrameNothingRunsAndTheFrameStays)
{
    struct Case {
        const char* name;
        std::shared_ptr<Render::PreInputBuffer> preInput;
        const char* warning;
    };
    // No before buffer at all, and a base `PreInputBuffer` that is not the kind the effect
    // expects, each give their own warning.
    const Case cases[] = {
        {"none", nullptr, "Effect::SceneChangeScript::controlVideo|no before frame buffer"},
        {"another kind", std::make_shared<Render::PreInputBuffer>(),
         "Effect::SceneChangeScript::controlVideo|invalid before frame buffer"},
    };
    auto effect = sceneChange("debug_print('ran') obj.draw()");
    auto object = place(1, changeStart, changeEnd, effect);
    for (const Case& c : cases) {
        Media::RenderBuffer frame;
        Render::RenderContext context = Support::objectContextAt(scene(), object, changeStart + 3);
        // The context is set to the change's layer and its frame is made the draw target.
        context.layer = 1;
        context.view.target = &frame;
        context.preInput = c.preInput;
        Support::LogCapture log;
        std::vector<Pixel> pixels;
        {
            const Gpu::ContextLock lock(*service().context);
            // The target is created and cleared to grey under the lock, so the pixels read
            // afterwards show whether anything was drawn.
            frame.createTexture2D(width, height);
            const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            service().context->clearRenderTarget(frame.createRenderTargetView(), grey);
            effect->controlVideo(context);
            pixels = readHalfPixels(service(), frame.createShaderResourceView());
        }
        EXPECT_THAT(log.of("WARN"), ElementsAre(c.warning)) << c.name;
        // No SCRIPT line and an unchanged grey frame mean the script never ran.
        EXPECT_THAT(log.of("SCRIPT"), ElementsAre()) << c.name;
        expectPicture(
            pixels,
            [](int, int) {
                return Pixel{0.5f, 0.5f, 0.5f, 1.0f};
            },
            c.name);
    }
}

TEST(SceneChangeProgressTest, CountsTheObjectsFramesFromOneNth)
{
    struct Case {
        int start;
        int end;
        int frame;
        float progress;
    };
    // Inside the span, progress is (frame - start + 1) / (end - start + 1), for example 13 in
    // 10..17 gives 4/8. Frames before the span give 0 and frames after it give 1. A one-frame span
    // gives 1, and so does end before start.
    const Case cases[] = {
        {10, 17, 10, 0.125f}, {10, 17, 13, 0.5f}, {10, 17, 17, 1.0f}, {10, 17, 9, 0.0f}, {10, 17, 5, 0.0f},
        {10, 17, 30, 1.0f},   {5, 5, 5, 1.0f},    {0, 3, 0, 0.25f},   {8, 3, 8, 1.0f},
    };
    for (const Case& c : cases) {
        Edit::Object object;
        object.start = c.start;
        object.end = c.end;
        EXPECT_FLOAT_EQ(Effect::SceneChangeScript::getProgress(object, c.frame), c.progress)
            << c.start << ".." << c.end << " at " << c.frame;
    }
}

// Every parameterised test runs once per engine name, which `GetParam` passes on to
// `setScriptSource`.
INSTANTIATE_TEST_SUITE_P(Engines, SceneChangeScriptTest, ::testing::Values("lua", "luaJIT"));

} // namespace
