/*
 * Checks that a RenderVideoWorker's frame walk gives way when an edit waits for the edit lock, and
 * what then happens to each kind of request. The scene is a red 8 × 6 fill on layer 0, whose
 * pre-input step waits at a WalkGate, under a green 4 × 3 rectangle on layer 1. greenSteps shows
 * whether a walk got past the gate to layer 1. Edits go through the process-wide edit, undo and
 * event services held as singletons, so Command::setEnableObject takes the edit lock as a real
 * edit would. Frames and images are collected under a mutex and compared once the worker's queues
 * are idle.
 */
#include "render/RenderVideoWorker.h"

#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "media/ImageBuffer.h"
#include "render/RenderTestEffects.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using Render::RenderTaskType;
using Render::RenderVideoWorker;
using RenderTest::Color;
using RenderTest::green;
using RenderTest::red;
namespace Command = Edit::EditCommand;

namespace {

constexpr int giveWayWidth = 8;
constexpr int giveWayHeight = 6;

// Holds each walk in the first object's walk step until the test has let that many through.
class WalkGate {
public:
    // Called from a walk: it counts itself in and wakes waitEntered, then sleeps until released_
    // reaches its own entry number. So release(1) lets only the first walk through.
    void pass()
    {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_ >= entered_; });
    }
    // Blocks until at least count walks have reached the gate.
    void waitEntered(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    // Sets, rather than adds to, the number of walks let through.
    void release(int count)
    {
        {
            const std::lock_guard lock(mutex_);
            released_ = count;
        }
        changed_.notify_all();
    }
    // int max lets every current and later walk pass.
    void releaseAll() { release(std::numeric_limits<int>::max()); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    int released_ = 0;
};

struct Delivered {
    int frame = -1;
    std::vector<Pixel> pixels;
};

// The process's event, undo and edit services, so that edits go through the edit commands; the
// scene holds a red frame whose walk step waits at a gate and a green rectangle above it.
class RenderGiveWayTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup);
        System::Singleton<Undo::UndoService>::get().connect(edit());
        scene().videoWidth = giveWayWidth;
        scene().videoHeight = giveWayHeight;
        RenderVideoWorker::Options options;
        // One RGBA frame's worth of bytes: 8 × 6 × 4 = 192.
        options.temporaryImageCacheSize = giveWayWidth * giveWayHeight * 4;
        worker = std::make_unique<RenderVideoWorker>(edit(), options);
        auto gated = std::make_shared<RenderTest::FillInput>(log, red, giveWayWidth, giveWayHeight);
        // Reads gate when called, so a gate swapped in by a test governs the later walks.
        gated->onPreInput = [this](Render::RenderContext&) { gate->pass(); };
        place(0, gated, 0, 0, giveWayWidth, giveWayHeight);
        shown = place(1, std::make_shared<RenderTest::FillInput>(log, green, 4, 3), 2, 1, 4, 3);
    }

    void TearDown() override
    {
        // Releasing first means no walk is left parked at the gate when the worker is destroyed.
        // The worker goes before the lookup seam is removed.
        gate->releaseAll();
        worker.reset();
        lookupInstalled_.reset();
    }

    static Edit::EditService& edit() { return System::Singleton<Edit::EditService>::get(); }
    static Edit::Scene& scene() { return *edit().getCurrentScene(); }

    std::shared_ptr<Edit::Object> place(int layer, std::shared_ptr<Effect::EffectBase> input, uint32_t x, uint32_t y,
                                        uint32_t w, uint32_t h)
    {
        auto object = scene().addObject(layer, 0, 99);
        object->effects.push_back(std::move(input));
        object->effects.push_back(std::make_shared<RenderTest::PlaceOutput>(log, x, y));
        scene().updateLayerObjects();
        return object;
    }

    RenderVideoWorker::Completion collect()
    {
        // Reads the buffer back under the GPU context lock, then appends under deliveredMutex,
        // because completions may run on another thread.
        return [this](int frame, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            Delivered result{frame, {}};
            {
                const Gpu::ContextLock lock(*service().context);
                result.pixels = readHalfPixels(service(), buffer.createShaderResourceView());
            }
            const std::lock_guard guard(deliveredMutex);
            delivered.push_back(std::move(result));
        };
    }

    // Images as RGBA bytes, in the order they come.
    RenderVideoWorker::ImageDelivery collectImage()
    {
        // Only width × 4 bytes of each row are copied, so the bytes compare directly with
        // expectedBytes.
        return [this](int frame, const std::shared_ptr<Media::ImageBuffer>& image) {
            ASSERT_TRUE(image);
            std::vector<uint8_t> bytes;
            for (uint32_t y = 0; y < image->height; ++y) {
                bytes.insert(bytes.end(), image->row(y), image->row(y) + image->width * 4);
            }
            const std::lock_guard guard(deliveredMutex);
            images.emplace_back(frame, std::move(bytes));
        };
    }

    // Red with the green rectangle at (2, 1), 4 x 3, when it is shown.
    static std::vector<uint8_t> expectedBytes(bool greenShown)
    {
        // Pixels with x in 2..5 and y in 1..3 are green (0, 255, 0, 255); the rest are red (255,
        // 0, 0, 255).
        std::vector<uint8_t> bytes;
        for (int y = 0; y < giveWayHeight; ++y) {
            for (int x = 0; x < giveWayWidth; ++x) {
                const bool green = greenShown && x >= 2 && x < 6 && y >= 1 && y < 4;
                bytes.insert(bytes.end(), {uint8_t(green ? 0 : 255), uint8_t(green ? 255 : 0), 0, 255});
            }
        }
        return bytes;
    }

    std::vector<Delivered> takeDelivered()
    {
        const std::lock_guard guard(deliveredMutex);
        // Hands back what was collected and leaves delivered empty.
        return std::exchange(delivered, {});
    }

    // Walk steps of the green object's layer so far.
    size_t greenSteps() const
    {
        size_t count = 0;
        for (const std::string& entry : log.entries()) {
            // Counts entries beginning "pre@1:", the pre-input steps on layer 1.
            count += entry.rfind("pre@1:", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // Hides the green rectangle through the edit command while the walk waits at the gate; the
    // gate opens once the edit waits for the lock.
    void hideGreenWhileDrawing()
    {
        // waitForWriter returns once the edit is waiting for the lock. Only then is the first walk
        // let go, so it resumes with the edit already pending.
        std::thread opener([this] {
            edit().getLock().waitForWriter();
            gate->release(1);
        });
        // Runs on this thread while the walk sits at the gate, and returns with the object
        // disabled.
        Command::setEnableObject({shown}, false);
        opener.join();
    }

    static std::vector<Pixel> redFrame()
    {
        // Opaque red as float RGBA, for all 48 pixels.
        return std::vector<Pixel>(giveWayWidth * giveWayHeight, Pixel{1.0f, 0.0f, 0.0f, 1.0f});
    }

    RenderTest::NoEffectLookup lookup;
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Undo::UndoService> undoService;
    System::SingletonHolder<Edit::EditService> editService;
    RenderTest::CallLog log;
    std::shared_ptr<WalkGate> gate = std::make_shared<WalkGate>();
    std::unique_ptr<RenderVideoWorker> worker;
    std::shared_ptr<Edit::Object> shown;
    std::mutex deliveredMutex;
    std::vector<Delivered> delivered;
    std::vector<std::pair<int, std::vector<uint8_t>>> images;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

TEST_F(RenderGiveWayTest, AnEditWaitingForTheLockEndsTheWalkAndTheFrameShowsTheEdit)
{
    struct Case {
        const char* what;
        RenderTaskType type;
        // A preview of frame 1 is asked for while frame 0 is being drawn.
        bool newerPreview;
        // A preview of frame 2 is asked for after the edit, as the preview window does.
        bool previewAfterEdit;
        std::vector<int> delivered;
    };
    // The gate holds only frame 0's walk. A preview or one-shot that gives way is drawn again, but
    // a newer preview replaces a preview, whereas after a one-shot it queues behind it. A preview
    // asked for after the edit replaces the redrawn preview, while a redrawn one-shot finishes
    // first. A playback frame that gives way is not drawn again.
    const Case cases[] = {
        {"a preview is drawn again after the edit", RenderTaskType::Preview, false, false, {0}},
        {"a preview with a newer one asked for is dropped", RenderTaskType::Preview, true, false, {1}},
        {"a preview drawn again stops for a newer one", RenderTaskType::Preview, false, true, {2}},
        {"a one-shot is drawn again after the edit", RenderTaskType::OneShot, false, false, {0}},
        {"a one-shot is drawn again before the newer preview", RenderTaskType::OneShot, true, false, {0, 1}},
        {"a one-shot drawn again is drawn whole", RenderTaskType::OneShot, false, true, {0, 2}},
        {"a playback frame is dropped", RenderTaskType::Playback, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset directly, not through a command, so each case starts with the green rectangle
        // shown.
        shown->effects.front()->disabled = false;
        // A fresh gate, so this case's first walk is held again.
        gate = std::make_shared<WalkGate>();
        const size_t stepsBefore = greenSteps();

        worker->requestRenderingFrame(c.type, 0, collect());
        // Frame 0's walk is now parked at layer 0's pre-input.
        gate->waitEntered(1);
        if (c.newerPreview) {
            worker->requestRenderingFrame(RenderTaskType::Preview, 1, collect());
        }
        hideGreenWhileDrawing();
        // The edit came back while the walk had not gone past the gated object.
        EXPECT_TRUE(takeDelivered().empty());
        EXPECT_EQ(greenSteps(), stepsBefore);
        EXPECT_TRUE(shown->effects.front()->disabled);

        if (c.previewAfterEdit) {
            worker->requestRenderingFrame(RenderTaskType::Preview, 2, collect());
        }
        // Lets every later walk through; waitIdle then covers all redraws.
        gate->releaseAll();
        worker->getFrameWorker().waitIdle();
        std::vector<int> frames;
        for (const Delivered& frame : takeDelivered()) {
            frames.push_back(frame.frame);
            // Each delivered frame was drawn after the edit, so the green rectangle is gone.
            EXPECT_EQ(frame.pixels, redFrame()) << "frame " << frame.frame;
        }
        EXPECT_EQ(frames, c.delivered);
    }
}

TEST_F(RenderGiveWayTest, APlaybackFrameEndsItsWalkWhenTheFloorPassesIt)
{
    // Frame 3 as playback, parked at the gate.
    worker->requestRenderingFrame(RenderTaskType::Playback, 3, collect());
    gate->waitEntered(1);
    // As stopping the playback does.
    worker->playbackFloor = std::numeric_limits<int>::max();
    // Once released, the walk finds its frame below the floor and ends without delivering or
    // reaching layer 1.
    gate->releaseAll();
    worker->getFrameWorker().waitIdle();
    EXPECT_TRUE(takeDelivered().empty());
    EXPECT_EQ(greenSteps(), 0u);

    // Frames at or past the floor are drawn whole.
    worker->playbackFloor = 0;
    // The gate is open to all, so this walk runs straight through and steps layer 1 once.
    worker->requestRenderingFrame(RenderTaskType::Playback, 3, collect());
    worker->getFrameWorker().waitIdle();
    const std::vector<Delivered> frames = takeDelivered();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(greenSteps(), 1u);
}

TEST_F(RenderGiveWayTest, FramesInFlightComeInOrderAndThoseAfterAnEditShowIt)
{
    struct Case {
        const char* what;
        bool edit;
    };
    for (const Case c : {Case{"no edit", false}, Case{"an edit while the first frame is drawn", true}}) {
        SCOPED_TRACE(c.what);
        shown->effects.front()->disabled = false;
        gate = std::make_shared<WalkGate>();
        images.clear();
        // The requests are out of order and ask for frame 7 twice. The images must still arrive in
        // this order, one per request.
        const std::vector<int> asked{3, 0, 7, 7, 1};
        for (const int frame : asked) {
            worker->requestFrameImage(frame, DXGI_FORMAT_R8G8B8A8_UNORM, false, collectImage());
        }
        // The first walk is parked, and the rest are queued behind it.
        gate->waitEntered(1);
        if (c.edit) {
            // The first frame gives way and is drawn again after the edit, as are the frames queued.
            hideGreenWhileDrawing();
        }
        gate->releaseAll();
        worker->getFrameWorker().waitIdle();
        // Images pass through a separate delivery worker, so both workers must be idle before
        // reading.
        worker->getDeliveryWorker().waitIdle();
        const std::lock_guard guard(deliveredMutex);
        ASSERT_EQ(images.size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(images[i].first, asked[i]);
            // With the edit, every image, the first one included, lacks the green rectangle.
            EXPECT_EQ(images[i].second, expectedBytes(!c.edit)) << "frame " << images[i].first;
        }
    }
}

TEST_F(RenderGiveWayTest, AFrameInFlightThatFailsDeliversNothingAndReleasesItsDelivery)
{
    // No walk is held in this test.
    gate->releaseAll();
    auto failing = std::make_shared<RenderTest::FillInput>(log, green, 2, 2);
    failing->makeImage = [](Render::RenderContext&) -> Effect::EffectBase::ImagePtr {
        throw std::runtime_error("the input failed");
    };
    // The failing object exists only at frame 1.
    auto object = scene().addObject(2, 1, 1);
    object->effects.push_back(failing);
    object->effects.push_back(std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));
    scene().updateLayerObjects();

    // held stays alive while any delivery callback keeps a copy of it.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    for (int frame = 0; frame < 3; ++frame) {
        RenderVideoWorker::ImageDelivery collect = collectImage();
        // Each callback carries its own copy of held.
        worker->requestFrameImage(
            frame, DXGI_FORMAT_R8G8B8A8_UNORM, false,
            [collect, held](int done, const std::shared_ptr<Media::ImageBuffer>& image) { collect(done, image); });
    }
    // From here on only the three callbacks keep held alive. watch expires once all of them are
    // destroyed, whether they were called or not.
    held.reset();
    worker->getFrameWorker().waitIdle();
    worker->getDeliveryWorker().waitIdle();
    // Every delivery went, the failed frame's uncalled: a waiter on it is released.
    EXPECT_TRUE(watch.expired());
    const std::lock_guard guard(deliveredMutex);
    // Frame 1 threw and delivered nothing. Frames 0 and 2 arrived in order, with frame 2 still
    // showing the green rectangle.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].first, 0);
    EXPECT_EQ(images[1].first, 2);
    EXPECT_EQ(images[1].second, expectedBytes(true));
}

} // namespace
