/*
 * Exercises RenderContext directly on a scene it owns, using Probe effects that log their calls.
 * Each probe writes its label, the operation, and the current object's layer and section index
 * into a shared log. From that log a test sees which members of the object chain ran, in what
 * order, and with which object switched in. Tests build a context with contextFor and gather the
 * base object and the filters above it with createObjectChain. They then run chain passes, output,
 * placement, copies and sample-range arithmetic, and check that the context's object and section
 * come back afterwards.
 */
#include "render/context/RenderContext.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/ViewControl.h"
#include "effect/builtin/GroupControl.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementCatalog.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "support/Direct3DFixture.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Effect::EffectBase;
using Render::RenderContext;

namespace {

// Every call as "<effect>:<operation>@<layer of the current object>/<section index>".
using ProbeLog = std::vector<std::string>;

// An effect of any kind and media that records every render call. The dropsImage and throws flags
// change what filterVideo returns.
class Probe : public EffectBase {
public:
    Probe(const wchar_t* label, uint8_t kind, uint8_t media, ProbeLog& log) : EffectBase(label, kind, media), log(log)
    {
    }

    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }

    void preInputVideo(RenderContext& context) override { record(context, "pre"); }
    void controlVideo(RenderContext& context) override { record(context, "control"); }
    void procAnchor(RenderContext& context, float, float) override { record(context, "anchor"); }
    ImagePtr filterVideo(RenderContext& context, ImagePtr image) override
    {
        record(context, "filter");
        if (throws) {
            throw System::Exception::fromMessage("Probe::filterVideo", "filter failed");
        }
        return dropsImage ? nullptr : std::move(image);
    }
    void outputVideo(RenderContext& context, ::Media::RenderBuffer*, ImagePtr image) override
    {
        record(context, image ? "output" : "output-empty");
    }
    // Puts the current object's layer in x and its section index in y. A test can then read which
    // object's output effect, and which section, gave the placement.
    Effect::OutputView getOutputView(const RenderContext& context) const override
    {
        Effect::OutputView view = context.view;
        view.x = static_cast<float>(context.object->layer);
        view.y = static_cast<float>(context.section.index);
        return view;
    }

    void record(const RenderContext& context, const char* operation)
    {
        std::string label;
        // Narrows each wide character to char; every label this file passes to a Probe is ASCII.
        for (const wchar_t* c = name; *c; ++c) {
            label += static_cast<char>(*c);
        }
        log.push_back(label + ":" + operation + "@" + std::to_string(context.object->layer) + "/" +
                      std::to_string(context.section.index));
    }

    ProbeLog& log;
    bool dropsImage = false;
    bool throws = false;
};

class RenderContextTest : public Direct3DTest {
protected:
    // An object whose effects are given as (label, kind, media).
    std::shared_ptr<Edit::Object> place(int layer, int start, int end,
                                        std::vector<std::tuple<const wchar_t*, uint8_t, uint8_t>> effects,
                                        std::vector<int> points = {})
    {
        auto object = scene.addObject(layer, start, end);
        object->points = std::move(points);
        for (const auto& [label, kind, media] : effects) {
            object->effects.push_back(std::make_shared<Probe>(label, kind, media, log));
        }
        scene.updateLayerObjects();
        return object;
    }

    // The cast holds only for effects that were added through place.
    Probe& probe(const std::shared_ptr<Edit::Object>& object, size_t index)
    {
        return static_cast<Probe&>(*object->effects[index]);
    }

    // A context positioned on object at frame, with time equal to frame and the object's section
    // set for that frame.
    RenderContext contextFor(const std::shared_ptr<Edit::Object>& object, int frame)
    {
        RenderContext context;
        context.scene = &scene;
        context.object = object;
        context.layer = object->layer;
        context.frame = frame;
        context.time = frame;
        Render::ObjectSection::set(context.section, *object, frame, frame);
        return context;
    }

    // The chain members' layers in chain order. createObjectChain must have run first.
    static std::vector<int> layers(const RenderContext& context)
    {
        std::vector<int> result;
        for (const auto& member : *context.chain) {
            result.push_back(member->layer);
        }
        return result;
    }

    std::unique_ptr<Media::ResourceBuffer> image() { return std::make_unique<Media::ResourceBuffer>(4, 4); }

    static constexpr uint8_t input = EffectBase::KindInput;
    static constexpr uint8_t output = EffectBase::KindOutput;
    static constexpr uint8_t filter = EffectBase::KindFilter;
    static constexpr uint8_t controlKind = EffectBase::KindControl;
    static constexpr uint8_t video = EffectBase::MediaVideo;
    static constexpr uint8_t audio = EffectBase::MediaAudio;
    static constexpr uint8_t both = EffectBase::MediaVideoAudio;
    static constexpr uint8_t camera = EffectBase::MediaCamera;

    Edit::Scene scene{1, 0};
    ProbeLog log;
};

TEST_F(RenderContextTest, FiltersJoinTheNearestObjectBeforeThemAndANonFilterEndsTheChain)
{
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}});
    const auto blur = place(1, 0, 100, {{L"f1", filter, video}});
    // Layer 2 is empty at frame 50; layer 3's filter is hidden, layer 4's disabled.
    place(2, 60, 100, {{L"late", filter, video}});
    place(3, 0, 100, {{L"hidden", filter, video}});
    scene.getLayer(3).layer->hidden = true;
    const auto off = place(4, 0, 100, {{L"off", filter, video}});
    off->effects[0]->disabled = true;
    place(5, 0, 100, {{L"f2", filter, video}});
    const auto next = place(6, 0, 100, {{L"in2", input, video}, {L"out2", output, video}});
    place(7, 0, 100, {{L"f3", filter, both}});
    place(8, 0, 100, {{L"sound", filter, audio}});

    // At frame 50 the chain from base takes layer 1 and skips layer 2, whose object starts at 60.
    // It also skips hidden layer 3 and disabled layer 4, takes layer 5, and stops at layer 6's
    // input; at frame 70 layer 2 joins. From layer 6, media 1 stops after layer 7, while media 2
    // also takes layer 8's audio filter. A filter object as base starts the chain at its own
    // layer.
    const struct {
        std::shared_ptr<Edit::Object> object;
        int frame;
        int media;
        std::vector<int> expected;
    } cases[] = {
        {base, 50, 1, {0, 1, 5}},
        {base, 70, 1, {0, 1, 2, 5}},
        {next, 50, 1, {6, 7}},
        // The audio filter does not suit video, and skipping it reaches the end.
        {next, 50, 2, {6, 7, 8}},
        {blur, 50, 1, {1, 5}},
    };
    for (const auto& c : cases) {
        RenderContext context = contextFor(c.object, c.frame);
        context.createObjectChain(c.media);
        EXPECT_EQ(layers(context), c.expected) << c.object->layer << " at " << c.frame;
    }
}

TEST_F(RenderContextTest, ChainOperationsRunEachMemberSwitchedInAndSwitchBack)
{
    // own is a filter on the base object itself, so it joins the chain ahead of layer 1's filters.
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}, {L"own", filter, video}});
    // The filter object has a section boundary at 30, so its section index differs from the base's.
    place(1, 0, 100, {{L"f1", filter, video}, {L"cam", filter, camera}}, {30});
    // At frame 50 the base, having no points, is in section 0, while the filter object, split at
    // 30, is in section 1.
    RenderContext context = contextFor(base, 50);
    context.createObjectChain(1);
    // Any non-null AnchorPass pointer turns the anchor passes on, and the probes' procAnchor never
    // reads it.
    Effect::AnchorPass* const anchors = reinterpret_cast<Effect::AnchorPass*>(&log);
    context.anchors = anchors;

    context.preInputVideoChain();
    context.controlVideoChain();
    context.procAnchorFilters(1, 1);
    context.procAnchorChain(1, 1);
    // Pre-input reaches the base's input and every filter but not its output. Control and anchor
    // reach only the filters, and each entry shows the member's own layer and section switched in.
    const ProbeLog expected = {
        "in:pre@0/0",     "own:pre@0/0",     "f1:pre@1/1",     "cam:pre@1/1",   "own:control@0/0",
        "f1:control@1/1", "cam:control@1/1", "own:anchor@0/0", "f1:anchor@1/1", "cam:anchor@1/1",
    };
    EXPECT_EQ(log, expected);
    // After the passes, the context is back on the base object and its section.
    EXPECT_EQ(context.object, base);
    EXPECT_EQ(context.section.index, 0);

    // Without anchors the anchor passes do nothing.
    log.clear();
    context.anchors = nullptr;
    context.procAnchorFilters(1, 1);
    context.procAnchorChain(1, 1);
    context.procAnchor(1, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderContextTest, FilterVideoAfterStopsAtAnEmptyImage)
{
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}, {L"a", filter, video}});
    const auto filters = place(1, 0, 100, {{L"b", filter, video}, {L"c", filter, audio}, {L"d", filter, both}});
    place(2, 0, 100, {{L"e", filter, video}});
    RenderContext context = contextFor(base, 10);
    context.createObjectChain(1);

    // From the start: c is audio only and is skipped under media 1, while d takes both media and
    // runs.
    EXPECT_NE(context.filterVideoAfter(image(), nullptr), nullptr);
    EXPECT_EQ(log, (ProbeLog{"a:filter@0/0", "b:filter@1/0", "d:filter@1/0", "e:filter@2/0"}));

    // From after "b": a disabled filter is skipped, an empty result ends everything.
    log.clear();
    // Now d is switched off and b returns no image.
    probe(filters, 2).disabled = true;
    probe(filters, 0).dropsImage = true;
    // Starting after b runs only what follows it: c and d are skipped, and e gets the image.
    EXPECT_NE(context.filterVideoAfter(image(), filters->effects[0].get()), nullptr);
    EXPECT_EQ(log, (ProbeLog{"e:filter@2/0"}));

    log.clear();
    // From the start, b returns nothing, so the walk stops there and e is never called.
    EXPECT_EQ(context.filterVideoAfter(image(), nullptr), nullptr);
    EXPECT_EQ(log, (ProbeLog{"a:filter@0/0", "b:filter@1/0"}));
}

TEST_F(RenderContextTest, TheObjectIsRestoredAfterAThrowingEffect)
{
    // The base is split at 20, so at frame 50 it is in section 1 with offset 50 - 20 = 30. The
    // filter object, split at 10 and 40, is in section 2.
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}}, {20});
    const auto filters = place(1, 0, 100, {{L"bad", filter, video}}, {10, 40});
    probe(filters, 0).throws = true;
    RenderContext context = contextFor(base, 50);
    context.createObjectChain(1);
    Effect::AnchorPass* const anchors = reinterpret_cast<Effect::AnchorPass*>(&log);
    context.anchors = anchors;
    RenderContext caller;

    // The filter throws while its own object and section 2 are switched in. The context must still
    // come back to the base's section afterwards.
    EXPECT_THROW(context.applyFilterVideo(image(), nullptr, &caller), System::Exception);
    EXPECT_EQ(log, (ProbeLog{"bad:filter@1/2"}));
    EXPECT_EQ(context.object, base);
    EXPECT_EQ(context.section.index, 1);
    EXPECT_EQ(context.section.offset, 30.0);
    // The anchors come back too.
    EXPECT_EQ(context.anchors, anchors);
}

TEST_F(RenderContextTest, ApplyFilterVideoPassesFixedFocusToTheCaller)
{
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}, {L"f", filter, video}});
    RenderContext context = contextFor(base, 0);
    context.createObjectChain(1);
    RenderContext caller;
    // applyFilterVideo copies the context's fixedFocus into the caller's context: false first,
    // then true.
    context.applyFilterVideo(image(), nullptr, &caller);
    EXPECT_FALSE(caller.fixedFocus);
    context.fixedFocus = true;
    context.applyFilterVideo(image(), nullptr, &caller);
    EXPECT_TRUE(caller.fixedFocus);
}

TEST_F(RenderContextTest, OutputAndPlacementGoThroughTheBaseObjectsOutputEffect)
{
    // The base is split at 10, so frame 70 is its section 1.
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}}, {10});
    const auto filters = place(1, 0, 100, {{L"f", filter, video}});
    RenderContext context = contextFor(base, 70);
    context.createObjectChain(1);

    // With no geometry on the context, the output effect is not called.
    context.outputVideo(nullptr);
    EXPECT_TRUE(log.empty());
    context.geometry = std::make_shared<Media::VertexListTrianglePosColor>();
    // Once geometry is set, an empty image still reaches the output effect and is logged as
    // output-empty.
    context.outputVideo(nullptr);
    context.outputVideo(image());
    EXPECT_EQ(log, (ProbeLog{"out:output-empty@0/1", "out:output@0/1"}));

    // From the filter object, placement and output still come from the base.
    log.clear();
    // The filter object's own section is index 0, yet x 0 and y 1 show that the base's output
    // effect and section 1 give the view.
    context.object = filters;
    Render::ObjectSection::set(context.section, *filters, 70, 70);
    const Effect::OutputView view = context.getOutputView();
    EXPECT_EQ(view.x, 0.0f);
    EXPECT_EQ(view.y, 1.0f);
    context.outputVideo(image());
    EXPECT_EQ(log, (ProbeLog{"out:output@0/1"}));
    // outputVideo leaves the context on the object it was called with.
    EXPECT_EQ(context.object, filters);

    // A control object's own first effect gives its placement; it outputs nothing.
    log.clear();
    // For a chain from a control object, its first effect answers getOutputView (x 2 is its
    // layer), and outputVideo calls nothing.
    const auto group = place(2, 0, 100, {{L"group", controlKind, video}});
    RenderContext controlContext = contextFor(group, 70);
    controlContext.createObjectChain(1);
    EXPECT_EQ(controlContext.getOutputView().x, 2.0f);
    controlContext.outputVideo(image());
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderContextTest, CopiesKeepReferenceCounts)
{
    const auto base = place(0, 0, 100, {{L"in", input, video}, {L"out", output, video}});
    RenderContext context = contextFor(base, 0);
    context.createObjectChain(1);
    context.view.groupControl = place(1, 0, 100, {{L"group", controlKind, video}});
    context.view.cameraControl = place(2, 0, 100, {{L"camera", controlKind, camera}});
    // Use counts of the object, the chain and the two view controls; each is held by the context
    // and by locals.
    const auto counts = [&] {
        return std::vector<long>{base.use_count(), context.chain.use_count(), context.view.groupControl.use_count(),
                                 context.view.cameraControl.use_count()};
    };
    const std::vector<long> before = counts();
    {
        // A copy takes one more reference to each of the four.
        RenderContext copy = context;
        EXPECT_EQ(counts(), (std::vector<long>{before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1}));
        RenderContext part;
        // copyObjectPart shares the chain but not the view's group control.
        RenderContext::copyObjectPart(part, context);
        EXPECT_EQ(part.chain, context.chain);
        EXPECT_EQ(part.view.groupControl, nullptr);
        // After destroyObjectPart the part holds neither object nor chain. The counts below show
        // one extra reference each, held by moved alone.
        part.destroyObjectPart();
        EXPECT_EQ(part.object, nullptr);
        // Moving empties the source and leaves the counts unchanged.
        RenderContext moved = std::move(copy);
        EXPECT_EQ(copy.object, nullptr);
        EXPECT_EQ(copy.chain, nullptr);
        EXPECT_EQ(copy.view.groupControl, nullptr);
        EXPECT_EQ(counts(), (std::vector<long>{before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1}));
    }
    // Leaving the scope drops every extra reference.
    EXPECT_EQ(counts(), before);
}

TEST_F(RenderContextTest, AudioSampleRangeRoundsHalvesAwayFromZero)
{
    // Each expected value is {offset, rate, first, count}. first = round(frame × audioRate × scale
    // / rate), and count is the distance to the next frame's first. offset counts samples from the
    // object's start frame, so start 10 and frame 11 at 1600 samples per frame give offset 1600
    // and first 17600.
    const struct {
        int rate, scale, audioRate, start, frame;
        Render::AudioSampleRange expected;
    } cases[] = {
        {30, 1, 48000, 0, 0, {0, 48000, 0, 1600}},
        {30, 1, 48000, 10, 11, {1600, 48000, 17600, 1600}},
        // 29.97 fps: 1601.6 and 3203.2 samples.
        {30000, 1001, 48000, 0, 1, {1602, 48000, 1602, 1601}},
        // 24 fps at 44.1 kHz: 1837.5 rounds up, 3675 stays.
        {24, 1, 44100, 1, 1, {0, 44100, 1838, 1837}},
    };
    // At 29.97 fps, frame 1 starts at round(1601.6) = 1602 and frame 2 at round(3203.2) = 3203,
    // giving a count of 1601. At 24 fps and 44100 Hz, round(1837.5) = 1838 and 3675 - 1838 = 1837.
    for (const auto& c : cases) {
        scene.videoRate = c.rate;
        scene.videoScale = c.scale;
        scene.audioRate = c.audioRate;
        // The object is not placed in the scene; its start frame sets where offset counts from.
        const auto object = std::make_shared<Edit::Object>();
        object->start = c.start;
        object->end = c.start + 100;
        RenderContext context;
        context.scene = &scene;
        context.object = object;
        context.frame = c.frame;
        const Render::AudioSampleRange range = context.getAudioSampleRange();
        EXPECT_EQ(range.offset, c.expected.offset) << c.rate << "/" << c.scale << " frame " << c.frame;
        EXPECT_EQ(range.rate, c.expected.rate);
        EXPECT_EQ(range.first, c.expected.first);
        EXPECT_EQ(range.count, c.expected.count);
    }
}

} // namespace

namespace {

// A group control that recorded its enclosing group's layer for the frame.
class RecordedGroup : public EffectBase, public Effect::ViewControl {
public:
    // Reports the parent layer it was built with, and identity matrices for the view.
    explicit RecordedGroup(int parentLayer) : EffectBase(L"グループ制御", KindControl, MediaVideo), parent(parentLayer)
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    Anchor::Matrix4 getWorldMatrix() const override { return Anchor::Matrix4::identity(); }
    Anchor::Matrix4 getViewProjectionMatrix() const override { return Anchor::Matrix4::identity(); }
    int getParentGroupLayer() const override { return parent; }

    int parent;
};

TEST_F(RenderContextTest, EnclosingGroupsWithFiltersJoinTheChain)
{
    // A group on the given layer whose parent group is parent (-1 for none), with a video filter
    // when withFilter is set.
    const auto group = [&](int layer, int parent, bool withFilter) {
        auto object = scene.addObject(layer, 0, 100);
        object->effects.push_back(std::make_shared<RecordedGroup>(parent));
        if (withFilter) {
            object->effects.push_back(std::make_shared<Probe>(L"gf", filter, video, log));
        }
        scene.updateLayerObjects();
        return object;
    };
    // Layer 4 sits in layer 3's group, which sits in layer 1's, which sits in layer 0's.
    group(0, -1, true);
    group(1, 0, false);
    const auto middle = group(3, 1, true);
    const auto inner = group(4, 3, true);
    const auto base = place(6, 0, 100, {{L"in", input, video}, {L"out", output, video}});

    RenderContext context = contextFor(base, 10);
    context.createObjectChain(1);
    context.view.groupControl = inner;
    // Starting from layer 4's group, the walk follows parents 3, 1 and 0. Layer 1 has no filter
    // and adds nothing, but the walk goes on through it.
    context.addGroupControls();
    EXPECT_EQ(layers(context), (std::vector<int>{6, 4, 3, 0}));

    // A hidden enclosing layer ends the walk.
    scene.getLayer(1).layer->hidden = true;
    // The chain is rebuilt before each walk, so earlier additions are not kept.
    context.createObjectChain(1);
    context.addGroupControls();
    EXPECT_EQ(layers(context), (std::vector<int>{6, 4, 3}));
    scene.getLayer(1).layer->hidden = false;
    // The middle group still joins; its parent at layer 5 is not above it, so the walk ends there.
    static_cast<RecordedGroup&>(*middle->effects[0]).parent = 5;
    context.createObjectChain(1);
    context.addGroupControls();
    EXPECT_EQ(layers(context), (std::vector<int>{6, 4, 3}));

    // Without a group nothing is added.
    context.view.groupControl.reset();
    context.createObjectChain(1);
    context.addGroupControls();
    EXPECT_EQ(layers(context), (std::vector<int>{6}));
}

} // namespace

namespace {

// The section walk runs each group's control step with the enclosing group as the view's group
// control; the parents the groups recorded for this render lead the chain outwards.
TEST_F(RenderContextTest, GroupsFoundThroughTheRendersOwnControlResults)
{
    // A GroupControl whose number items all get the same movement, looked up by name, followed by
    // a video filter probe.
    const auto group = [&](int layer) {
        auto object = scene.addObject(layer, 0, 100);
        auto control = std::make_shared<Effect::GroupControl>();
        for (Effect::EffectItem* item : control->items) {
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                number->setMovement(Effect::findMovement(L"移動無し"));
            }
        }
        object->effects.push_back(control);
        object->effects.push_back(std::make_shared<Probe>(L"gf", filter, video, log));
        scene.updateLayerObjects();
        return object;
    };
    const auto outer = group(0);
    const auto inner = group(2);
    const auto base = place(5, 0, 100, {{L"in", input, video}, {L"out", output, video}});

    // Runs the outer group's control step alone, then sets outer as the view's group control, as
    // the section walk does.
    RenderContext walk = contextFor(outer, 10);
    outer->effects[0]->controlVideo(walk);
    walk.view.groupControl = outer;
    RenderContext innerStep = contextFor(inner, 10);
    innerStep.view = walk.view;
    // The inner step runs with outer in its view, and the inner result is what later leads the
    // chain from layer 2 to layer 0.
    inner->effects[0]->controlVideo(innerStep);
    innerStep.view.groupControl = inner;

    RenderContext context = contextFor(base, 10);
    // The base takes the inner step's view, so its chain follows the parent that this render
    // recorded.
    context.view = innerStep.view;
    context.createObjectChain(1);
    context.addGroupControls();
    EXPECT_EQ(layers(context), (std::vector<int>{5, 2, 0}));

    // Another render of the same objects has results of its own: here the inner group ran alone.
    RenderContext alone = contextFor(inner, 10);
    // The same inner object, controlled with no enclosing group in view, leads nowhere past layer
    // 2.
    inner->effects[0]->controlVideo(alone);
    alone.view.groupControl = inner;
    context.view = alone.view;
    context.createObjectChain(1);
    context.addGroupControls();
    EXPECT_EQ(layers(context), (std::vector<int>{5, 2}));
}

} // namespace
