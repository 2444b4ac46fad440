/*
 * Tests the camera control and the camera's light, material and option effects. The static
 * geometry helpers (focal distance from the field of view, the view-projection matrix, the frustum
 * corner rays and near-plane clipping) are called directly and checked against hand-worked
 * numbers. A fixture scene with a placed object on layer 0 and the camera on layer 2 checks how
 * the target is found and what the first video turn records. The light and option tests read the
 * records and view flags that the effects fill in from tracks given one constant value through
 * setTrack.
 */
#include "EffectTestSupport.h"

#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "effect/ControlStates.h"
#include "effect/builtin/CameraControl.h"
#include "effect/builtin/CameraEffects.h"
#include "media/LightRecord.h"
#include "media/ResourceBuffer.h"
#include "render/context/DisplaySettings.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Effect::CameraControl;
using Effect::CameraSetup;
using EffectTest::makeContext;
using EffectTest::setTrack;

namespace {

// Sets w to 0, as for a direction, so the result can be compared with rays and light directions.
Anchor::Float4 unitVector(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length, 0.0f};
}

// Compares x, y and z only; the tests that care about w check it on their own.
void expectNear(const Anchor::Float4& got, const Anchor::Float4& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
    EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

// Expected focal = (height / 2) / tan(degrees / 2). For example, 90 degrees on 1080 gives 540 /
// tan(45°) = 540. Zero or negative degrees give 1024 whatever the height.
TEST(CameraControlTest, FocalDistanceFromTheFieldOfView)
{
    struct Case {
        double degrees;
        float height;
        float focal;
    };
    const Case cases[] = {
        {0, 1080, 1024},
        {0, 480, 1024},
        {-5, 1080, 1024},
        {90, 1080, 540},
        {60, 1080, 540 / std::tan(0.5236f)},
        {120, 720, 360 / std::tan(1.0472f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CameraControl::focalDistance(c.degrees, c.height), c.focal, 0.05f)
            << c.degrees << " over " << c.height;
    }
}

// The default setup on 1920x1080 gives these expectations. A clip point maps to pixels by (x/w +
// 1) * 960 and (1 - y/w) * 540, so world y grows down the image. At z 0 one unit is one pixel:
// (100, -50, 0) lands at (1060, 490). Depth is near / view depth with near = 1024 / 20 = 51.2, so
// it falls as points recede.
TEST(CameraControlTest, DefaultViewShowsThePlaneZeroAtPixelSize)
{
    const CameraSetup view;
    const Anchor::Matrix4 m = CameraControl::getViewProjectionMatrix(view, 1920, 1080);
    struct Case {
        Anchor::Float4 world;
        float pixelX, pixelY, depth;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, 960, 540, 1024.0f / (20 * 1024)},
        {{100, -50, 0, 1}, 1060, 490, 1024.0f / (20 * 1024)},
        // Twice as far: half the offset.
        {{100, 100, 1024, 1}, 1010, 590, 1024.0f / (20 * 2048)},
        // At the near plane the depth is 1.
        {{0, 0, 51.2f - 1024, 1}, 960, 540, 1},
    };
    for (const Case& c : cases) {
        const Anchor::Float4 q = m.transform(c.world);
        // The divide by w is the perspective step; without it the pixel positions ignore the
        // distance from the eye.
        EXPECT_NEAR((q.x / q.w + 1) * 960, c.pixelX, 1e-2f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR((1 - q.y / q.w) * 540, c.pixelY, 1e-2f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(q.z / q.w, c.depth, 1e-5f) << c.world.z;
    }
}

// Each corner ray is the unit vector from the eye through a frame corner at distance focal, that
// is (±960, ±540, focal) turned into the camera's orientation.
TEST(CameraControlTest, FrustumRays)
{
    struct Case {
        const char* name;
        CameraSetup view;
        // Top-left, top-right, bottom-right, bottom-left.
        Anchor::Float4 rays[4];
    };
    // The eye sits at z -1024 and looks towards +x.
    CameraSetup sideways;
    sideways.eye = {0, 0, -1024, 1};
    sideways.target = {1024, 0, -1024, 1};
    CameraSetup rolled;
    rolled.roll = 90;
    // The target equals the eye, and focal 540 replaces the default, so the corner rays have z 540
    // instead of 1024.
    CameraSetup onTheEye;
    onTheEye.eye = {5, 5, 5, 1};
    onTheEye.target = {5, 5, 5, 1};
    onTheEye.focal = 540;
    const Case cases[] = {
        {"default",
         {},
         {unitVector(-960, -540, 1024), unitVector(960, -540, 1024), unitVector(960, 540, 1024),
          unitVector(-960, 540, 1024)}},
        // Looking along +x: the image's right lies towards -z.
        {"sideways",
         sideways,
         {unitVector(1024, -540, 960), unitVector(1024, -540, -960), unitVector(1024, 540, -960),
          unitVector(1024, 540, 960)}},
        // A quarter turn about the line of sight.
        {"rolled",
         rolled,
         {unitVector(-540, 960, 1024), unitVector(-540, -960, 1024), unitVector(540, -960, 1024),
          unitVector(540, 960, 1024)}},
        // A target on the eye looks along +z.
        {"target on the eye",
         onTheEye,
         {unitVector(-960, -540, 540), unitVector(960, -540, 540), unitVector(960, 540, 540),
          unitVector(-960, 540, 540)}},
    };
    for (const Case& c : cases) {
        const auto rays = CameraControl::getFrustumRays(c.view, 1920, 1080);
        for (size_t i = 0; i < 4; ++i) {
            expectNear(rays[i], c.rays[i], 1e-4f, std::string(c.name) + " corner " + std::to_string(i));
        }
    }
}

TEST(CameraControlTest, NearPlaneClipping)
{
    // Clip points of the default projection: z is F / 20 = 51.2, w the view depth.
    const auto at = [](float x, float depth) { return Anchor::Float4{x, 0, 51.2f, depth}; };
    // A point counts as in front only when its w exceeds 51.2, so two points exactly on the plane
    // are not drawn. The behind end moves to where w reaches 51.2. From -144 to 100 that is t =
    // 195.2 / 244 = 0.8, which takes x from 0 to 8.
    struct Case {
        const char* name;
        Anchor::Float4 q0, q1;
        bool drawn;
        Anchor::Float4 r0, r1;
    };
    const Case cases[] = {
        {"both in front", at(1, 100), at(3, 200), true, at(1, 100), at(3, 200)},
        {"both behind", at(1, 10), at(3, -20), false, {}, {}},
        {"both on the plane", at(1, 51.2f), at(3, 51.2f), false, {}, {}},
        // The end behind moves to the plane, at w = 51.2, a fifth of the way from 100 to -144.
        {"first behind", at(0, -144), at(10, 100), true, at(8, 51.2f), at(10, 100)},
        {"second behind", at(10, 100), at(0, -144), true, at(10, 100), at(8, 51.2f)},
    };
    for (const Case& c : cases) {
        const auto clipped = CameraControl::clipToNearPlane(c.q0, c.q1);
        // ASSERT stops the test before a missing result is dereferenced; the empty r0 and r1 of
        // undrawn rows are never compared.
        ASSERT_EQ(clipped.has_value(), c.drawn) << c.name;
        if (clipped) {
            expectNear(clipped->first, c.r0, 1e-3f, c.name);
            expectNear(clipped->second, c.r1, 1e-3f, c.name);
            // w is compared here because expectNear ignores it, and it must be the clip-plane
            // value 51.2 on the moved end.
            EXPECT_NEAR(clipped->first.w, c.r0.w, 1e-3f) << c.name;
            EXPECT_NEAR(clipped->second.w, c.r1.w, 1e-3f) << c.name;
        }
    }
}

// A camera on layer 2 of a scene whose layer 0 holds an object at (10, 20, 30).
class CameraTargetTest : public testing::Test {
protected:
    // Reports the fixed output position (10, 20, 30). It is given to the target object both as its
    // input and as its output effect, so whichever one the target lookup asks returns that
    // position.
    class Placed : public Effect::EffectBase {
    public:
        Placed(uint8_t kind) : EffectBase(L"配置", kind, MediaVideo) {}
        Effect::OutputView getOutputView(const Render::RenderContext&) const override
        {
            Effect::OutputView view;
            view.x = 10;
            view.y = 20;
            view.z = 30;
            return view;
        }
        // The copy keeps the kind, so an instance of the input effect stays an input effect.
        std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<Placed>(kind); }
    };

    void SetUp() override
    {
        auto target = scene.addObject(0, 0, 100);
        target->effects = {std::make_shared<Placed>(Effect::EffectBase::KindInput),
                           std::make_shared<Placed>(Effect::EffectBase::KindOutput)};
        object = scene.addObject(2, 0, 100);
        object->effects = {camera};
        // Rebuilt after both objects are added, so lookups by layer see the target on layer 0 and
        // the camera on layer 2.
        scene.updateLayerObjects();
        // These tracks put the camera at (100, -50, -1000); the own-layer row and the first-turn
        // test build on these numbers.
        setTrack(camera->x, L"移動無し", {100});
        setTrack(camera->y, L"移動無し", {-50});
        setTrack(camera->z, L"移動無し", {-1000});
    }

    Render::RenderContext context()
    {
        // The scene is attached so the camera can reach the other layers when it looks for its
        // target.
        Render::RenderContext result = makeContext(object, 0, 2);
        result.scene = &scene;
        return result;
    }

    Edit::Scene scene{0, 0};
    std::shared_ptr<Edit::Object> object;
    // The same camera instance sits in the object's effects, so tracks set through this pointer
    // change what the scene draws.
    std::shared_ptr<CameraControl> camera = std::make_shared<CameraControl>();
};

// The target-layer value counts layers from 1, and 0 means none. Value 1 finds layer 0, so the
// offset (1, 2, 3) is added to (10, 20, 30), giving (11, 22, 33). Value 2 is the empty layer 1,
// which leaves the offset alone. Value 3 is the camera's own layer 2, which adds the offset to the
// camera's position: (100 + 1, -50 + 2, -1000 + 3).
TEST_F(CameraTargetTest, TargetRules)
{
    struct Case {
        const char* name;
        const wchar_t* movement;
        double layer;
        Anchor::Float4 offset;
        Anchor::Float4 target;
        bool relative;
    };
    const Case cases[] = {
        {"no target layer", L"移動無し", 0, {1, 2, 3, 1}, {1, 2, 3, 1}, false},
        {"an object's layer", L"移動無し", 1, {1, 2, 3, 1}, {11, 22, 33, 1}, false},
        {"an empty layer", L"移動無し", 2, {1, 2, 3, 1}, {1, 2, 3, 1}, false},
        // Its own layer without movement: the target follows the camera.
        {"own layer", L"移動無し", 3, {1, 2, 3, 1}, {101, -48, -997, 1}, true},
    };
    for (const Case& c : cases) {
        // All four tracks are reset in each row, so no value carries over from the previous row.
        setTrack(camera->targetLayer, c.movement, {c.layer});
        setTrack(camera->targetX, L"移動無し", {c.offset.x});
        setTrack(camera->targetY, L"移動無し", {c.offset.y});
        setTrack(camera->targetZ, L"移動無し", {c.offset.z});
        const Render::RenderContext at = context();
        EXPECT_EQ(camera->hasRelativeTarget(at), c.relative) << c.name;
        const Anchor::Float4 target = camera->getTargetPosition(at);
        expectNear(target, c.target, 1e-4f, c.name);
        // Even with the offset's w set to 1, the result must carry w exactly 1, as a position.
        EXPECT_EQ(target.w, 1.0f) << c.name;
    }
    // A moving target layer never follows the camera.
    setTrack(camera->targetLayer, L"直線移動", {3, 3});
    EXPECT_FALSE(camera->hasRelativeTarget(context()));
}

// The first preInputVideo stores a CameraState for the object. Without anchors its eye is the
// camera's own position. With anchors, and free view on in the installed settings, the eye comes
// from the scene's stored camera view, whose first three values give (1, 2, 3). Either way, 90
// degrees on a height of 480 gives focal 240 / tan(45°) = 240.
TEST_F(CameraTargetTest, TheFirstTurnRecordsTheViewAndTheFreeViewOnlyWithAnchors)
{
    scene.videoWidth = 640;
    scene.videoHeight = 480;
    setTrack(camera->fieldOfView, L"移動無し", {90});
    scene.editState.cameraView.values = {1, 2, 3, 4, 5, 6};
    Render::DisplaySettings settings;
    settings.cameraFreeView = 1;
    // Installs these settings as the singleton for the rest of the test, so preInputVideo sees
    // free view switched on.
    const System::Singleton<Render::DisplaySettings>::Scoped installed(settings);
    struct Case {
        bool anchors;
        Anchor::Float4 eye;
    };
    Effect::AnchorPass pass;
    for (const Case& c : {Case{false, {100, -50, -1000, 1}}, Case{true, {1, 2, 3, 1}}}) {
        Render::RenderContext walk = context();
        walk.anchors = c.anchors ? &pass : nullptr;
        camera->preInputVideo(walk);
        const auto* state = dynamic_cast<const Effect::CameraState*>(walk.view.controlStates->findView(object.get()));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->freeView, c.anchors);
        expectNear(state->used.eye, c.eye, 1e-4f, c.anchors ? "free" : "own");
        EXPECT_NEAR(state->used.focal, 240, 1e-3f);
        const Anchor::Matrix4 expected = CameraControl::getViewProjectionMatrix(state->used, 640, 480);
        for (size_t r = 0; r < 4; ++r) {
            for (size_t k = 0; k < 4; ++k) {
                // Exact equality: the stored matrix must be the one getViewProjectionMatrix builds
                // from the recorded setup for 640x480.
                EXPECT_EQ(state->matrix.m[r][k], expected.m[r][k]);
            }
        }
        // The second turn's walk call leaves the state alone.
        walk.view.cameraControl = object;
        // With cameraControl set this call counts as the second turn, and the state found
        // afterwards must be the same object as before.
        camera->preInputVideo(walk);
        EXPECT_EQ(walk.view.controlStates->findView(object.get()), state);
    }
}

// The expected light records follow these rules. The colour is rgb / 255 times brightness / 100,
// so red 255 at 50 gives 0.5 and green 128 gives 0.5 * 128 / 255. The residual is 1 - brightness /
// 100, floored at 0 (150 and 200 give 0). Type is 2 with a shadow and 1 without. Latitude 0 and
// longitude 0 point along -z, latitude 90 along -y, longitude 90 along +x, and tilt alone leaves
// the direction unchanged.
TEST(CameraLightTest, DirectionsColoursAndAmbientFactors)
{
    auto object = EffectTest::makeObject(0, 100);
    const Render::RenderContext context = makeContext(object, 0);
    struct Case {
        double latitude, longitude, tilt, brightness;
        bool shadow;
        Anchor::Float4 direction;
        float colour, residual;
        int type;
    };
    const Case cases[] = {
        {0, 0, 0, 50, true, {0, 0, -1, 0}, 0.5f, 0.5f, 2},      {90, 0, 0, 50, false, {0, -1, 0, 0}, 0.5f, 0.5f, 1},
        {0, 90, 0, 100, true, {1, 0, 0, 0}, 1, 0, 2},           {0, 0, 90, 0, false, {0, 0, -1, 0}, 0, 1, 1},
        {45, 0, 0, 200, false, unitVector(0, -1, -1), 2, 0, 1}, {0, 0, 0, 150, false, {0, 0, -1, 0}, 1.5f, 0, 1},
    };
    Effect::CameraLight light;
    light.color.r = 255;
    light.color.g = 128;
    light.color.b = 0;
    for (const Case& c : cases) {
        setTrack(light.latitude, L"移動無し", {c.latitude});
        setTrack(light.longitude, L"移動無し", {c.longitude});
        setTrack(light.tilt, L"移動無し", {c.tilt});
        setTrack(light.brightness, L"移動無し", {c.brightness});
        light.shadow.value = c.shadow;
        light.shadowRange.value = 3000;
        const Media::LightRecord record = light.makeRecord(context);
        const std::string name = std::to_string(c.latitude) + "/" + std::to_string(c.longitude) + "/" +
                                 std::to_string(c.tilt) + " at " + std::to_string(c.brightness);
        EXPECT_EQ(record.type, c.type) << name;
        expectNear({record.direction[0], record.direction[1], record.direction[2], 0}, c.direction, 1e-5f, name);
        EXPECT_NEAR(record.color[0], c.colour, 1e-5f) << name;
        EXPECT_NEAR(record.color[1], c.colour * 128 / 255, 1e-5f) << name;
        EXPECT_EQ(record.color[2], 0) << name;
        EXPECT_NEAR(record.residual, c.residual, 1e-6f) << name;
        EXPECT_EQ(record.shadowRange[0], 3000) << name;
        EXPECT_EQ(record.shadowRange[1], 3000) << name;
        // updateItemState shows the shadow range item only while the shadow is checked.
        light.updateItemState();
        EXPECT_EQ(light.shadowRange.visible, c.shadow) << name;
    }

    // The ambient record has type 0, no residual and a zero z direction. With the default colour
    // its red channel is brightness / 100.
    Effect::CameraLightAmbient ambient;
    for (const double brightness : {0.0, 50.0, 200.0}) {
        setTrack(ambient.brightness, L"移動無し", {brightness});
        const Media::LightRecord record = ambient.makeRecord(context);
        EXPECT_EQ(record.type, 0);
        EXPECT_NEAR(record.color[0], brightness / 100, 1e-5) << brightness;
        EXPECT_EQ(record.residual, 0) << brightness;
        EXPECT_EQ(record.direction[2], 0) << brightness;
    }
}

TEST(CameraOptionTest, MaterialAndOptionSetTheDrawingOfTheObject)
{
    auto object = EffectTest::makeObject(0, 100);
    Effect::MaterialSetting material;
    Effect::CameraOption option;
    struct Case {
        double gloss;
        int direction;
        bool hideBack;
    };
    for (const Case& c : {Case{70, 0, false}, Case{0, 3, true}, Case{100, 3, false}}) {
        Render::RenderContext context = makeContext(object, 0);
        setTrack(material.gloss, L"移動無し", {c.gloss});
        option.direction.value = c.direction;
        option.hideBack.value = c.hideBack;
        EXPECT_EQ(material.filterVideo(context, nullptr), nullptr);
        EXPECT_EQ(option.filterVideo(context, nullptr), nullptr);
        EXPECT_NEAR(context.view.gloss, c.gloss / 100, 1e-6);
        EXPECT_EQ(context.view.billboard, c.direction);
        EXPECT_EQ(context.view.culling, c.hideBack);
    }
    // The list offers the values 0 and 3 only.
    EXPECT_TRUE(option.direction.list->hasValue(0));
    EXPECT_TRUE(option.direction.list->hasValue(3));
    EXPECT_FALSE(option.direction.list->hasValue(1));
}

} // namespace
