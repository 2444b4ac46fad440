/*
 * Drives RenderVideoWorker end to end on an 8 x 6 scene built from the stub effects. Each finished
 * frame is read back from the GPU and compared with a Canvas painted on the CPU. The fixture
 * installs a lookup that finds nothing, sizes the scene and builds a worker for each test. Its
 * place helper adds objects and refreshes the layer lists, and render waits on a promise until the
 * completion fires. The tests cover layer order and visibility, which queued previews, one-shots
 * and playback frames are kept or dropped, the object task limit, recursive scenes, camera order,
 * clipping, time remapping, failures, the previous-object input, texture reuse and preview
 * anchors.
 */
#include "render/RenderVideoWorker.h"

#include "edit/EditService.h"
#include "effect/AnchorEffectBase.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "render/RenderTestEffects.h"
#include "render/context/DisplaySettings.h"
#include "support/Direct3DFixture.h"
#include "support/LogCapture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

using Render::RenderTaskType;
using Render::RenderVideoWorker;
using RenderTest::blue;
using RenderTest::CallLog;
using RenderTest::clear;
using RenderTest::Color;
using RenderTest::green;
using RenderTest::red;
using RenderTest::white;

namespace {

// The scene is kept this small so that every pixel can be checked and reported by its coordinates.
constexpr int frameWidth = 8;
constexpr int frameHeight = 6;

// Holds one delivered frame: its number, the buffer's size and the pixels read back from it.
struct Frame {
    int frame = -1;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Pixel> pixels;
};

// The CPU picture: rectangles painted in order, each replacing what lies under it.
struct Canvas {
    // A canvas starts fully transparent, which is what an empty scene renders to.
    std::vector<Pixel> pixels = std::vector<Pixel>(frameWidth * frameHeight, Pixel{0, 0, 0, 0});
    void paint(int x, int y, int w, int h, const Color& color)
    {
        // Clips only at the right and bottom edges, so callers must pass non-negative origins.
        for (int row = y; row < std::min(y + h, frameHeight); ++row) {
            for (int column = x; column < std::min(x + w, frameWidth); ++column) {
                pixels[row * frameWidth + column] = {color[0], color[1], color[2], color[3]};
            }
        }
    }
};

// Shows the final image of the object drawn before it, as the input of that name does.
class PreviousObjectInput : public Effect::EffectBase {
public:
    explicit PreviousObjectInput(RenderVideoWorker*& worker)
        : EffectBase(L"直前オブジェクト", KindInput, MediaVideo), worker_(worker)
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext&) override
    {
        // Goes through the reference to the fixture's pointer, so it uses whichever worker exists
        // at render time; with no previous image it returns null.
        return worker_->previousImage ? worker_->previousImage->clone() : nullptr;
    }

private:
    // A reference to the fixture's pointer, so this effect must not outlive the fixture.
    RenderVideoWorker*& worker_;
};

// Records what the anchor pass of each render held when the object's anchors were asked for.
class AnchorRecordingOutput : public RenderTest::PlaceOutput {
public:
    struct Seen {
        bool focus = false;
        int settingSection = -1;
        bool movePoint = false;
        float anchorRed = 0.0f;
    };
    explicit AnchorRecordingOutput(CallLog& log) : PlaceOutput(log, 0, 0) {}
    void procAnchor(Render::RenderContext& context, float, float) override
    {
        // Takes the lock because the test thread reads seen after rendering; the two position
        // arguments are ignored.
        const std::lock_guard lock(mutex);
        seen.push_back({context.anchors->focusObject == context.object, context.anchors->settingSection,
                        context.anchors->displayMovePoint, context.anchors->anchorColor[0]});
    }

    std::mutex mutex;
    std::vector<Seen> seen;
};

class RenderVideoWorkerTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        // Installed before the worker is made, and removed only after the worker is destroyed in
        // TearDown.
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup);
        scene().videoWidth = frameWidth;
        scene().videoHeight = frameHeight;
        RenderVideoWorker::Options options;
        // Sized to frameWidth x frameHeight x 4, which is 192.
        options.temporaryImageCacheSize = frameWidth * frameHeight * 4;
        worker = std::make_unique<RenderVideoWorker>(edit, options);
        // Kept as a separate member so that PreviousObjectInput can hold a reference to it.
        workerPointer = worker.get();
    }

    void TearDown() override
    {
        // The worker is destroyed first, while the lookup it was built with is still installed.
        worker.reset();
        lookupInstalled_.reset();
    }

    Edit::Scene& scene() { return *edit.getCurrentScene(); }

    std::shared_ptr<RenderTest::FillInput> fill(Color color, uint32_t w = frameWidth, uint32_t h = frameHeight)
    {
        return std::make_shared<RenderTest::FillInput>(log, color, w, h);
    }

    std::shared_ptr<Edit::Object> place(int layer, int start, int end, std::shared_ptr<Effect::EffectBase> first,
                                        std::shared_ptr<Effect::EffectBase> second = nullptr)
    {
        auto object = scene().addObject(layer, start, end);
        // Only an object whose first effect is a control gets a layer range; the range then comes
        // from that control's range item.
        object->hasLayerRange = first->kind == Effect::EffectBase::KindControl;
        object->effects.push_back(std::move(first));
        if (second) {
            object->effects.push_back(std::move(second));
        }
        // The layer lists are refreshed after every add, so a test can render between placements.
        scene().updateLayerObjects();
        return object;
    }

    std::shared_ptr<Edit::Object> placeFill(int layer, Color color, uint32_t x = 0, uint32_t y = 0,
                                            uint32_t w = frameWidth, uint32_t h = frameHeight, float alpha = 1.0f)
    {
        // Every fill object spans frames 0 to 99, so any frame these tests render falls inside it.
        return place(layer, 0, 99, fill(color, w, h), std::make_shared<RenderTest::PlaceOutput>(log, x, y, alpha));
    }

    // The completion reads the frame back, as the preview and the file output do.
    RenderVideoWorker::Completion collect(std::vector<Frame>& frames, std::mutex& mutex)
    {
        // Each completion reads the buffer under the context lock, then appends under the caller's
        // mutex, so frames land in the order they are delivered.
        return [this, &frames, &mutex](int frame, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            Frame result{frame, buffer.width, buffer.height, {}};
            {
                const Gpu::ContextLock lock(*service().context);
                result.pixels = readHalfPixels(service(), buffer.createShaderResourceView());
            }
            const std::lock_guard guard(mutex);
            frames.push_back(std::move(result));
        };
    }

    Frame render(RenderTaskType type, int frame)
    {
        // The promise is local to this call, and get below does not return until the completion
        // has set it.
        std::promise<Frame> done;
        worker->requestRenderingFrame(type, frame,
                                      [this, &done](int number, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                          Frame result{number, buffer.width, buffer.height, {}};
                                          const Gpu::ContextLock lock(*service().context);
                                          result.pixels = readHalfPixels(service(), buffer.createShaderResourceView());
                                          done.set_value(std::move(result));
                                      });
        auto future = done.get_future();
        // A frame that is late by more than 30 seconds is reported as a failure, though get below
        // still waits for it.
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    // Holds the frame worker until the returned promise is set.
    std::promise<void> blockFrameWorker()
    {
        std::promise<void> gate;
        // The future is shared so the copied lambda can wait on it; until the gate is set, this
        // task occupies the frame worker and later requests pile up.
        auto opened = std::make_shared<std::shared_future<void>>(gate.get_future().share());
        worker->getFrameWorker().addTask(99, [opened] { opened->wait(); });
        return gate;
    }

    std::vector<std::string> entriesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> result;
        for (const std::string& entry : log.entries()) {
            // rfind starting at position 0 matches only at the start of the entry, so this is a
            // prefix test.
            if (entry.rfind(prefix, 0) == 0) {
                result.push_back(entry);
            }
        }
        return result;
    }

    RenderTest::NoEffectLookup lookup;
    Event::EventService events;
    Edit::EditService edit{events};
    CallLog log;
    std::unique_ptr<RenderVideoWorker> worker;
    RenderVideoWorker* workerPointer = nullptr;
    // Optional so the install can be made in SetUp and undone in TearDown in a fixed order.
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

void expectPixels(const Frame& frame, const Canvas& expected)
{
    // The sizes are asserted first, so the loop below never indexes past the pixels read back.
    ASSERT_EQ(frame.width, uint32_t(frameWidth));
    ASSERT_EQ(frame.height, uint32_t(frameHeight));
    ASSERT_EQ(frame.pixels.size(), expected.pixels.size());
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        // A failing pixel is reported as column,row; e.g. index 13 is 5,1.
        EXPECT_EQ(frame.pixels[i], expected.pixels[i]) << "pixel " << i % frameWidth << "," << i / frameWidth;
    }
}

TEST_F(RenderVideoWorkerTest, FramesTakeTheSceneSizeAndDrawTheLayersInOrder)
{
    // An empty scene is sized and cleared all the same.
    expectPixels(render(RenderTaskType::OneShot, 0), Canvas{});

    placeFill(0, red);
    placeFill(1, green, 2, 1, 4, 3);
    placeFill(3, blue, 5, 2, 2, 2);
    // Layer 4 is hidden, layer 5's input is disabled, and layer 6 lies outside frame 7, so none of
    // them is expected to draw or to log output.
    const auto hidden = placeFill(4, white);
    scene().getLayer(4).layer->hidden = true;
    const auto disabled = placeFill(5, white);
    disabled->effects.front()->disabled = true;
    place(6, 50, 60, fill(white), std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));

    Canvas expected;
    expected.paint(0, 0, frameWidth, frameHeight, red);
    expected.paint(2, 1, 4, 3, green);
    expected.paint(5, 2, 2, 2, blue);
    const Frame frame = render(RenderTaskType::OneShot, 7);
    EXPECT_EQ(frame.frame, 7);
    expectPixels(frame, expected);
    // Layer 2 is empty, so output runs once for each drawn object, in layer order.
    EXPECT_EQ(entriesStartingWith("output"), (std::vector<std::string>{"output@0:7", "output@1:7", "output@3:7"}));
}

TEST_F(RenderVideoWorkerTest, PreviewFloodRendersOnlyTheLastWhileOneShotsStay)
{
    placeFill(0, red);
    std::vector<Frame> frames;
    std::mutex mutex;
    // With the frame worker held, every request queues up: previews 1 to 6 are expected to
    // collapse to the last, 6, while both one-shots keep their places, giving 10, 6, 11.
    std::promise<void> gate = blockFrameWorker();
    worker->requestRenderingFrame(RenderTaskType::Preview, 1, collect(frames, mutex));
    worker->requestRenderingFrame(RenderTaskType::OneShot, 10, collect(frames, mutex));
    for (int frame = 2; frame <= 6; ++frame) {
        worker->requestRenderingFrame(RenderTaskType::Preview, frame, collect(frames, mutex));
    }
    worker->requestRenderingFrame(RenderTaskType::OneShot, 11, collect(frames, mutex));
    gate.set_value();
    // This frame is requested last and awaited, so the earlier requests have completed before
    // frames is read.
    render(RenderTaskType::OneShot, 12);

    std::vector<int> delivered;
    for (const Frame& frame : frames) {
        delivered.push_back(frame.frame);
    }
    EXPECT_EQ(delivered, (std::vector<int>{10, 6, 11}));
}

TEST_F(RenderVideoWorkerTest, PlaybackBelowTheFloorIsSkipped)
{
    placeFill(0, red);
    std::vector<Frame> frames;
    std::mutex mutex;
    // Playback requests for frames below 5 are expected to be dropped, so 3 and 4 never arrive.
    worker->playbackFloor = 5;
    for (int frame : {3, 4, 5, 6}) {
        worker->requestRenderingFrame(RenderTaskType::Playback, frame, collect(frames, mutex));
    }
    // Awaiting a later one-shot means the playback requests have already been delivered or
    // dropped.
    render(RenderTaskType::OneShot, 0);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame, 5);
    EXPECT_EQ(frames[1].frame, 6);
}

TEST_F(RenderVideoWorkerTest, TheWalkWaitsWhileEightObjectTasksAreQueued)
{
    constexpr int objects = 12;
    for (int layer = 0; layer < objects; ++layer) {
        placeFill(layer, red);
    }
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // This task is queued first and takes the object task queue, so no object task can run until
    // the gate opens.
    worker->queueObjectTask([opened](RenderVideoWorker&) { opened.wait(); });
    std::vector<Frame> frames;
    std::mutex mutex;
    worker->requestRenderingFrame(RenderTaskType::OneShot, 0, collect(frames, mutex));

    // The start task and seven object tasks wait; the eighth object's walk step waits to queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls for up to 20 seconds until eight pre hooks have run, then waits 200 ms more to show
    // that no ninth one follows.
    while (entriesStartingWith("pre").size() < 8 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(entriesStartingWith("pre").size(), 8u);
    // No input runs while the blocking task holds the queue.
    EXPECT_TRUE(entriesStartingWith("input").empty());

    gate.set_value();
    render(RenderTaskType::OneShot, 0);
    EXPECT_EQ(frames.size(), 1u);
    // Twice the object count: one output per object for each of the two frames.
    EXPECT_EQ(entriesStartingWith("output").size(), size_t(2 * objects));
}

TEST_F(RenderVideoWorkerTest, ASceneShowingItselfRendersItsInnerSelfEmptyWithOneWarning)
{
    placeFill(0, red);
    // The scene object: renders its own scene nested and shows it two pixels to the right.
    auto self = fill(white);
    // Before its own input, the object renders its own scene nested, and that nested render meets
    // this object again.
    self->onPreInput = [this](Render::RenderContext& context) {
        context.preInput =
            worker->renderNestedSceneFrame(*context.scene, context.frame, 0, RenderVideoWorker::allLayers);
    };
    self->makeImage = [](Render::RenderContext& context) {
        // The nested render's result is a RenderingBuffer, and its image is what this object
        // shows.
        auto& nested = dynamic_cast<RenderVideoWorker::RenderingBuffer&>(*context.preInput);
        return nested.createResourceBuffer(true);
    };
    place(1, 0, 99, self, std::make_shared<RenderTest::PlaceOutput>(log, 2, 0));

    Support::LogCapture capture;
    // Outer: red, then the first nested frame at x 2; that one is red with the empty innermost
    // frame at x 2, so only its first two columns stay red.
    Canvas expected;
    expected.paint(0, 0, 4, frameHeight, red);
    expectPixels(render(RenderTaskType::OneShot, 0), expected);
    // Exactly one recursion warning is expected per frame, raised where the innermost self is met
    // and left empty.
    std::vector<std::string> warnings = capture.of("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("recursive scene."), std::string::npos) << warnings[0];

    // The next frame is no recursion of the last one.
    capture.clear();
    // The same picture and again one warning, so the recursion check does not carry over from
    // frame 0.
    expectPixels(render(RenderTaskType::OneShot, 1), expected);
    EXPECT_EQ(capture.of("WARN").size(), 1u);
}

TEST_F(RenderVideoWorkerTest, CameraItemsSortByDepthAndEqualDepthsKeepLayerOrder)
{
    place(0, 0, 99, std::make_shared<RenderTest::TestControl>(log, L"カメラ制御", 0));
    // The see-through object comes first in the layers but is drawn after the opaque ones.
    placeFill(1, blue, 0, 0, frameWidth, frameHeight, 0.5f);
    placeFill(2, red);
    placeFill(3, green);
    placeFill(4, white, 0, 0, 4, frameHeight);
    // Without the camera flag: drawn after the camera's second turn.
    placeFill(5, red, 6, 0, 2, frameHeight)->camera = false;

    const Frame frame = render(RenderTaskType::OneShot, 0);
    // Layers 2, 3 and 4 draw first and the half-transparent layer 1 after them; then come the
    // control's second call and layer 5, which is not a camera object.
    const std::vector<std::string> expectedOrder{"control@0:0", "output@2:0",  "output@3:0", "output@4:0",
                                                 "output@1:0",  "control@0:0", "output@5:0"};
    std::vector<std::string> order;
    for (const std::string& entry : log.entries()) {
        if (entry.rfind("output", 0) == 0 || entry.rfind("control", 0) == 0) {
            order.push_back(entry);
        }
    }
    EXPECT_EQ(order, expectedOrder);
    Canvas expected;
    // copyRegion replaces pixels, so layer 1's blue, drawn last among the camera objects, covers
    // the whole frame; its 0.5 alpha changes only its place in the order.
    expected.paint(0, 0, frameWidth, frameHeight, blue);
    expected.paint(6, 0, 2, frameHeight, red);
    expectPixels(frame, expected);
}

TEST_F(RenderVideoWorkerTest, AClippingObjectCutsTheObjectsAfterItUntilTheNextLayer)
{
    placeFill(0, red);
    // The white clipping rectangle covers columns 0 to 3 and is not drawn itself; green on the
    // next layer is cut to it, and blue on layer 3 is drawn uncut.
    placeFill(1, white, 0, 0, 4, frameHeight)->clipping = true;
    placeFill(2, green);
    placeFill(3, blue, 6, 0, 2, frameHeight);

    Canvas expected;
    expected.paint(0, 0, frameWidth, frameHeight, red);
    expected.paint(0, 0, 4, frameHeight, green);
    expected.paint(6, 0, 2, frameHeight, blue);
    expectPixels(render(RenderTaskType::OneShot, 0), expected);

    // A clipping object followed only by empty layers leaves the frame as it was.
    scene().clearLayer(2);
    scene().clearLayer(3);
    scene().updateLayerObjects();
    Canvas unchanged;
    unchanged.paint(0, 0, frameWidth, frameHeight, red);
    expectPixels(render(RenderTaskType::OneShot, 0), unchanged);
}

TEST_F(RenderVideoWorkerTest, PreviewsTintTheClippedAreaWhenTheSwitchIsOn)
{
    Render::DisplaySettings display;
    RenderVideoWorker::Options options;
    options.clippingMaskColor = {0.5f, 0.0f, 0.5f, 0.5f};
    options.display = &display;
    worker = std::make_unique<RenderVideoWorker>(edit, options);
    placeFill(0, red);
    placeFill(1, white, 0, 0, 4, frameHeight)->clipping = true;
    placeFill(2, green);

    // Premultiplied over: tint + frame x (1 - tint alpha), inside the mask only.
    Canvas tinted;
    tinted.paint(0, 0, frameWidth, frameHeight, red);
    // Inside the mask: tint 0.5,0,0.5 plus green 0,1,0 times (1 - 0.5) gives 0.5,0.5,0.5, and
    // alpha 0.5 + 1 x 0.5 gives 1.
    tinted.paint(0, 0, 4, frameHeight, {0.5f, 0.5f, 0.5f, 1.0f});
    expectPixels(render(RenderTaskType::Preview, 0), tinted);

    // Switched off, or not a preview: the plain composite.
    Canvas plain;
    plain.paint(0, 0, frameWidth, frameHeight, red);
    plain.paint(0, 0, 4, frameHeight, green);
    expectPixels(render(RenderTaskType::OneShot, 0), plain);
    // Setting the display switch to zero turns the tint off for previews as well.
    display.visibleClippingObject = 0;
    expectPixels(render(RenderTaskType::Preview, 0), plain);
    // The worker reads the switches it was given: it goes before them.
    worker.reset();
}

TEST_F(RenderVideoWorkerTest, ATimeControlMovesOnlyTheLayersOfItsRange)
{
    placeFill(0, red);
    // The time control covers one layer, 2, and sends frame 3 to frame 20.
    auto control = std::make_shared<RenderTest::TestControl>(log, L"時間制御(オブジェクト)", 1);
    control->remapTo = 20;
    place(1, 0, 9, control);
    place(2, 20, 29, fill(green, 4, frameHeight), std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));
    // Layer 3 is outside the range, so it still renders at frame 3; layer 4 at frames 20 to 29
    // stays unseen.
    place(3, 0, 9, fill(blue, 2, frameHeight), std::make_shared<RenderTest::PlaceOutput>(log, 6, 0));
    // Seen only by a frame the time control would have moved.
    place(4, 20, 29, fill(white), std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));

    Canvas expected;
    expected.paint(0, 0, frameWidth, frameHeight, red);
    expected.paint(0, 0, 4, frameHeight, green);
    expected.paint(6, 0, 2, frameHeight, blue);
    expectPixels(render(RenderTaskType::OneShot, 3), expected);
    EXPECT_EQ(entriesStartingWith("output"), (std::vector<std::string>{"output@0:3", "output@2:20", "output@3:3"}));
}

TEST_F(RenderVideoWorkerTest, AFailingObjectDropsItsFrameAndTheNextFrameRenders)
{
    placeFill(0, red);
    auto failing = fill(green);
    // Throws only for frame 0; later frames get null, and frame 1 is expected to be plain red.
    failing->makeImage = [](Render::RenderContext& context) -> Effect::EffectBase::ImagePtr {
        if (context.frame == 0) {
            throw System::Exception::fromMessage("test", "input failed");
        }
        return nullptr;
    };
    place(1, 0, 99, failing, std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));

    Support::LogCapture capture;
    std::vector<Frame> frames;
    std::mutex mutex;
    worker->requestRenderingFrame(RenderTaskType::OneShot, 0, collect(frames, mutex));
    Canvas expected;
    expected.paint(0, 0, frameWidth, frameHeight, red);
    const Frame next = render(RenderTaskType::OneShot, 1);
    // Frame 0's completion never runs, even though frame 1, requested after it, has already been
    // delivered.
    EXPECT_TRUE(frames.empty());
    expectPixels(next, expected);
    // The exception's message is expected to reach the error log.
    ASSERT_FALSE(capture.of("ERROR").empty());
    EXPECT_NE(capture.of("ERROR")[0].find("input failed"), std::string::npos);
}

TEST_F(RenderVideoWorkerTest, TheInputOfThePreviousObjectShowsTheLastObjectsFinalImage)
{
    placeFill(0, red);
    placeFill(1, green, 2, 1, 3, 2);
    // Drawn at the origin: the green 3 x 2 image of layer 1.
    place(2, 0, 99, std::make_shared<PreviousObjectInput>(workerPointer),
          std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));
    Canvas expected;
    expected.paint(0, 0, frameWidth, frameHeight, red);
    expected.paint(2, 1, 3, 2, green);
    // The previous image is layer 1's own 3 x 2 image, not the composite, and it is copied again
    // at the origin.
    expected.paint(0, 0, 3, 2, green);
    expectPixels(render(RenderTaskType::OneShot, 0), expected);

    // A control between them forgets the image: nothing is drawn.
    place(3, 0, 99, std::make_shared<RenderTest::TestControl>(log, L"test-control", 0));
    place(4, 0, 99, std::make_shared<PreviousObjectInput>(workerPointer),
          std::make_shared<RenderTest::PlaceOutput>(log, 4, 4));
    expectPixels(render(RenderTaskType::OneShot, 0), expected);
}

TEST_F(RenderVideoWorkerTest, RepeatedFramesMakeNoNewTextures)
{
    placeFill(0, red);
    placeFill(1, green, 2, 1, 4, 3);
    auto& context = *service().context;
    // Two warm-up frames fill the pools before the counts are taken.
    render(RenderTaskType::OneShot, 0);
    render(RenderTaskType::OneShot, 1);
    const uint64_t textures = context.statistics().texturesCreated;
    const uint64_t stagings = context.statistics().stagingTexturesCreated;
    const uint64_t pipelines = context.statistics().pipelinesCreated;
    for (int frame = 2; frame < 12; ++frame) {
        render(RenderTaskType::OneShot, frame);
    }
    // Frame buffers, object images and read-back copies come back from the pool.
    EXPECT_EQ(context.statistics().texturesCreated, textures);
    EXPECT_EQ(context.statistics().stagingTexturesCreated, stagings);
    EXPECT_EQ(context.statistics().pipelinesCreated, pipelines);
}

TEST_F(RenderVideoWorkerTest, PreviewAnchorsSeeTheFocusAndTheWindowsStateAsRequested)
{
    auto output = std::make_shared<AnchorRecordingOutput>(log);
    const auto object = place(0, 0, 99, fill(red), output);
    // For the first preview the object has the focus and the move point display is off.
    scene().editState.focusObject = object;
    edit.settings.displayObjectMovePoint = 0;
    int section = 2;
    // The hook writes the current section into the anchor pass; the test expects the value as it
    // was at request time.
    worker->setAnchorPassSnapshot([&section](Effect::AnchorPass& pass) { pass.settingSection = section; });
    render(RenderTaskType::Preview, 0);
    // Changed after the request: the render keeps what it was given.
    section = 5;
    scene().editState.focusObject.reset();
    render(RenderTaskType::Preview, 0);
    // No anchors outside previews.
    render(RenderTaskType::OneShot, 0);
    // Two entries, one for each preview; the one-shot added none.
    ASSERT_EQ(output->seen.size(), 2u);
    EXPECT_TRUE(output->seen[0].focus);
    EXPECT_EQ(output->seen[0].settingSection, 2);
    // False because displayObjectMovePoint was set to 0 before the first render.
    EXPECT_FALSE(output->seen[0].movePoint);
    EXPECT_FALSE(output->seen[1].focus);
    EXPECT_EQ(output->seen[1].settingSection, 5);
}

} // namespace
