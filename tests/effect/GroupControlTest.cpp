/*
 * Checks the group control effects against worked numbers. Group builds an object on a layer with
 * constant position, rotation and zoom tracks, runs its video control step, and returns the
 * context that the group's range continues with. When given an enclosing range it inherits that
 * range's view first, so nested groups compose. The tests read the world and view-projection
 * matrices, the parent layer and the flatness flag from the group view. AudioGroup does the same
 * for volume and pan, checking the gains and the copy recorded in the context's control states.
 */
#include "EffectTestSupport.h"

#include "edit/Scene.h"
#include "effect/ControlStates.h"
#include "effect/builtin/GroupAudioControl.h"
#include "effect/builtin/GroupControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using EffectTest::makeContext;
using EffectTest::makeObject;
using EffectTest::setTrack;

namespace {

// 1920 x 1080.
Edit::Scene scene{1, 0};

struct GroupValues {
    double x = 0, y = 0, z = 0, rotationX = 0, rotationY = 0, rotationZ = 0, zoom = 100;
};

// A group control object on its layer, covering frames 0 to 100.
struct Group {
    explicit Group(int layer, const GroupValues& values = {}) : object(makeObject(0, 100))
    {
        object->layer = layer;
        object->effects.push_back(effect);
        set(values);
    }

    // Every value goes into a 移動無し track with a single key, so each frame of the object sees the
    // same number.
    void set(const GroupValues& values)
    {
        setTrack(effect->x, L"移動無し", {values.x});
        setTrack(effect->y, L"移動無し", {values.y});
        setTrack(effect->z, L"移動無し", {values.z});
        setTrack(effect->rotationX, L"移動無し", {values.rotationX});
        setTrack(effect->rotationY, L"移動無し", {values.rotationY});
        setTrack(effect->rotationZ, L"移動無し", {values.rotationZ});
        setTrack(effect->zoom, L"移動無し", {values.zoom});
    }

    // Runs the control step at a frame inside `enclosing` (or at the top), as the section walk
    // does, and returns the context the group's range continues with.
    Render::RenderContext run(const Render::RenderContext* enclosing = nullptr, int frame = 0)
    {
        Render::RenderContext context = makeContext(object, frame, object->layer);
        context.scene = &scene;
        if (enclosing) {
            // Copying the enclosing view carries over its group view and its groupControl. That is
            // how an inner group composes onto the outer one and finds its parent layer (0 in
            // NestedZoomsMultiply); with no enclosing range the parent layer is -1.
            context.view = enclosing->view;
        }
        effect->controlVideo(context);
        // Set only after controlVideo, so this object is the enclosing group for what follows in
        // its range, not for its own control step.
        context.view.groupControl = object;
        return context;
    }

    std::shared_ptr<Effect::GroupControl> effect = std::make_shared<Effect::GroupControl>();
    std::shared_ptr<Edit::Object> object;
};

Anchor::Float4 worldPoint(const Effect::OutputView& view, float x, float y, float z)
{
    return view.getGroupView()->getWorldMatrix().transform({x, y, z, 1.0f});
}

void expectPoint(const Anchor::Float4& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
    EXPECT_NEAR(actual.z, z, 1e-3f);
}

TEST(GroupControlTest, NestedZoomsMultiply)
{
    Group outer(0, {.x = 100, .zoom = 200});
    Group inner(1, {.x = 50, .y = -20, .zoom = 50});
    const Render::RenderContext outerRange = outer.run();
    const Render::RenderContext innerRange = inner.run(&outerRange);

    // Inner: p * 0.5 + (50, -20); outer: * 2 + (100, 0). The objects keep their size.
    expectPoint(worldPoint(innerRange.view, 10, 20, 0), 210, -20, 0);
    expectPoint(worldPoint(innerRange.view, 30, 20, 0), 230, -20, 0);
    // The inner group's parent is the outer group's layer; the outermost group has no parent and
    // reports -1.
    EXPECT_EQ(innerRange.view.getGroupView()->getParentGroupLayer(), 0);
    EXPECT_EQ(outerRange.view.getGroupView()->getParentGroupLayer(), -1);

    // The nested group is seen through the outermost group's projection.
    const Anchor::Matrix4 outerView = outerRange.view.getGroupView()->getViewProjectionMatrix();
    const Anchor::Matrix4 innerView = innerRange.view.getGroupView()->getViewProjectionMatrix();
    EXPECT_EQ(innerView.m, outerView.m);
}

TEST(GroupControlTest, ZoomZeroCollapsesTheObjectsOntoThePosition)
{
    Group group(0, {.x = 40, .y = 30, .z = 5, .zoom = 0});
    const Render::RenderContext range = group.run();
    // Zoom 0 scales any object point, here (300, -700, 20), to nothing, so only the group's offset
    // (40, 30, 5) remains.
    expectPoint(worldPoint(range.view, 300, -700, 20), 40, 30, 5);
}

TEST(GroupControlTest, PointsAtDepthZeroLandWithoutPerspective)
{
    Group group(0, {.x = 300, .y = -200});
    const Render::RenderContext range = group.run();
    const Effect::ViewControl& view = *range.view.getGroupView();
    // (10, 20, 0) plus the offset (300, -200) gives the world point (310, -180, 0), with y flipped
    // in clip space below.
    const Anchor::Float4 world = view.getWorldMatrix().transform({10, 20, 0, 1});
    const Anchor::Float4 clip = view.getViewProjectionMatrix().transform(world);
    // The scene is 1920 x 1080; the frame's centre is 0.
    EXPECT_NEAR(clip.x / clip.w, 2.0f * 310 / 1920, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, -2.0f * -180 / 1080, 1e-5f);

    // Depth shrinks towards the group's own position, the vanishing point.
    const Anchor::Float4 deep = view.getViewProjectionMatrix().transform({310, -180, 1024, 1});
    // At depth 1024 the point's distance from the group's x of 300 halves from 10 to 5, so x / w
    // is 2 × 305 / 1920 instead of 2 × 310 / 1920.
    EXPECT_NEAR(deep.x / deep.w, (2.0f * 300 + 2.0f * 10 / 2) / 1920, 1e-5f);
}

TEST(GroupControlTest, FlatOnlyWithoutZoomRotationAndDepth)
{
    struct Case {
        GroupValues outer;
        GroupValues inner;
        bool innerFlat;
    };
    // The inner group is flat only with no depth, rotation or zoom change of its own inside a flat
    // outer group. A full turn of 360 and a zoom of 100.001 already count as not flat, and an
    // outer zoom or rotation makes a merely moved inner group not flat.
    const Case cases[] = {
        {{}, {.x = 500, .y = -300}, true}, {{}, {.z = 1}, false},           {{}, {.rotationX = 1}, false},
        {{}, {.rotationY = -1}, false},    {{}, {.rotationZ = 360}, false}, {{}, {.zoom = 100.001}, false},
        {{.x = 20, .y = 10}, {}, true},    {{.zoom = 50}, {}, false},       {{.rotationZ = 90}, {.x = 1}, false},
    };
    for (const Case& c : cases) {
        Group outer(0, c.outer);
        Group inner(3, c.inner);
        const Render::RenderContext outerRange = outer.run();
        const Render::RenderContext innerRange = inner.run(&outerRange);
        EXPECT_EQ(innerRange.view.getGroupView()->isFlat(), c.innerFlat)
            << c.inner.x << " " << c.inner.z << " " << c.inner.rotationZ << " " << c.inner.zoom;
        const Render::RenderContext alone = inner.run();
        EXPECT_EQ(inner.effect->isFlat(alone), alone.view.getGroupView()->isFlat());
    }
}

// The audio worker and a scene block on the video worker walk the same objects at once: each
// render keeps its own results, and the effect is never written.
TEST(GroupControlTest, TwoRendersAtOnceKeepTheirOwnFrames)
{
    Group group(0);
    // A 直線移動 track from 0 to 100 across frames 0 to 100 puts x at 0 on frame 0 and at 100 on frame
    // 100.
    setTrack(group.effect->x, L"直線移動", {0, 100});
    const Render::RenderContext first = group.run(nullptr, 0);
    const Render::RenderContext second = group.run(nullptr, 100);
    // Each run gets its own control states, so the second run leaves the first context's matrix at
    // x = 0.
    ASSERT_NE(first.view.controlStates, second.view.controlStates);
    expectPoint(worldPoint(first.view, 0, 0, 0), 0, 0, 0);
    expectPoint(worldPoint(second.view, 0, 0, 0), 100, 0, 0);
}

struct AudioGroup {
    AudioGroup(int layer, double volume, double pan) : object(makeObject(0, 100))
    {
        object->layer = layer;
        object->effects.push_back(effect);
        setTrack(effect->volume, L"移動無し", {volume});
        setTrack(effect->pan, L"移動無し", {pan});
    }

    std::shared_ptr<Effect::GroupAudioControl> effect = std::make_shared<Effect::GroupAudioControl>();
    std::shared_ptr<Edit::Object> object;
};

TEST(GroupAudioControlTest, VolumeAndPanGiveTheGains)
{
    struct Case {
        double volume, pan;
        float left, right;
    };
    // The gain is volume / 100 times a linear pan that only cuts the far side. Volume 50 with pan
    // 50 gives left 0.5 × (1 − 0.5) = 0.25 and right 0.5; volume 200 with pan −25 gives left 2 and
    // right 2 × 0.75 = 1.5.
    const Case cases[] = {
        {100, 0, 1, 1}, {100, 100, 0, 1}, {100, -100, 1, 0}, {50, 50, 0.25f, 0.5f}, {200, -25, 2, 1.5f}, {0, 30, 0, 0},
    };
    for (const Case& c : cases) {
        AudioGroup group(2, c.volume, c.pan);
        Render::RenderContext context = makeContext(group.object, 10, 2);
        const Effect::AudioGains gains = group.effect->controlAudio(context, nullptr);
        EXPECT_FLOAT_EQ(gains.left, c.left) << c.volume << " " << c.pan;
        EXPECT_FLOAT_EQ(gains.right, c.right) << c.volume << " " << c.pan;
        EXPECT_EQ(gains.parent, -1);
        const auto recorded = context.view.controlStates->findGains(group.object.get());
        ASSERT_TRUE(recorded);
        EXPECT_FLOAT_EQ(recorded->left, c.left);
    }
}

TEST(GroupAudioControlTest, NestedGroupsMultiplyTheirGains)
{
    AudioGroup outer(0, 50, 0);
    AudioGroup inner(4, 50, 50);
    Render::RenderContext context = makeContext(outer.object, 0, 0);
    outer.effect->controlAudio(context, nullptr);
    Render::RenderContext nested = makeContext(inner.object, 0, 4);
    // The nested context copies the outer view, so it can see the outer gains of 0.5 on both sides
    // recorded there.
    nested.view = context.view;
    const Effect::AudioGains gains = inner.effect->controlAudio(nested, outer.object.get());
    // 0.5 × 0.25 = 0.125 on the left and 0.5 × 0.5 = 0.25 on the right; the parent is the outer
    // layer, 0.
    EXPECT_FLOAT_EQ(gains.left, 0.125f);
    EXPECT_FLOAT_EQ(gains.right, 0.25f);
    EXPECT_EQ(gains.parent, 0);
}

} // namespace
