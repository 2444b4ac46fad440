// Camera scenes drawn on the GPU through the camera's two turns, as the section walk gives them,
// read back and compared with CPU references.
#include "FilterTestSupport.h"
#include "effect/OutputDrawSupport.h"
#include "system/Seam.h"

#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "effect/AnchorEffectBase.h"
#include "effect/ControlStates.h"
#include "effect/builtin/CameraControl.h"
#include "effect/builtin/CameraEffects.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "render/RenderVideoWorker.h"
#include "render/context/DisplaySettings.h"
#include "support/LightingReference.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <vector>

using OutputDrawSupport::closeTo;
using OutputDrawSupport::describe;
using OutputDrawSupport::over;
using OutputDrawSupport::StubInput;

namespace {

// Every scene is drawn at this size, and the pixel coordinates below assume it; for example, the
// centre pixel is (20, 16).
constexpr int width = 40;
constexpr int height = 32;
// The backdrop has a different value in each channel, so any blend over it shows in every channel.
const Pixel backdrop = {0.25f, 0.5f, 0.75f, 1};
const Pixel red = {1, 0, 0, 1};
const Pixel blue = {0, 0, 1, 1};

// The camera sits on layer 0 of a scene sized to the test frame. It is created through the
// registry, so the tests drive the effect the registry hands out.
class CameraSceneTest : public RegisteredFilterTest {
protected:
    void SetUp() override
    {
        scene.videoWidth = width;
        scene.videoHeight = height;
        cameraObject = scene.addObject(0, 0, 100);
        // The cast checks that the registry's instance for this name really is a CameraControl;
        // SetUp's ASSERT stops the test otherwise.
        camera = std::dynamic_pointer_cast<Effect::CameraControl>(create(Effect::CameraControl::effectName));
        ASSERT_NE(camera, nullptr);
        cameraObject->effects = {camera};
        scene.updateLayerObjects();
    }

    // A square of one colour on its layer under the camera, with the filters given.
    std::shared_ptr<Edit::Object> addSquare(int layer, uint32_t size, const Pixel& colour, double z,
                                            double transparency = 0)
    {
        auto object = scene.addObject(layer, 0, 100);
        auto output = std::make_shared<Effect::VideoOutput>();
        setNumber(*output, L"Z", z);
        setNumber(*output, L"透明度", transparency);
        // The input must come first, because renderFrame starts each object's drawing from
        // effects[0]->inputVideo.
        object->effects = {std::make_shared<StubInput>(size, size, std::vector<Pixel>(size * size, colour)), output};
        scene.updateLayerObjects();
        return object;
    }

    // The camera's first turn, the objects in order, the second turn; the frame read back.
    std::vector<Pixel> renderFrame(const std::vector<std::shared_ptr<Edit::Object>>& objects,
                                   Effect::AnchorPass* anchors = nullptr)
    {
        // Each call starts from a new texture cleared to the backdrop, so nothing drawn in one
        // frame shows in the next.
        frame.release();
        frame.createTexture2D(width, height);
        service().context->clearRenderTarget(frame.createRenderTargetView(), backdrop.data());
        Render::RenderContext walk;
        walk.scene = &scene;
        walk.view.target = &frame;
        walk.object = cameraObject;
        walk.anchors = anchors;
        Render::ObjectSection::set(walk.section, *cameraObject, 0, 0);
        // Runs before any drawing, so the camera state is recorded before the first turn uses it.
        camera->preInputVideo(walk);
        {
            const auto lock = service().context->lock();
            // Each turn gets its own copy of the walk context, so changes the turn makes to its
            // context stay out of walk and the drawn objects.
            Render::RenderContext turn = walk;
            camera->controlVideo(turn);
        }
        // From here on the copies mark the camera's object as the controlling camera, so the
        // objects draw through its recorded state and the later controlVideo call acts as the
        // second turn.
        walk.view.cameraControl = cameraObject;
        for (const auto& object : objects) {
            Render::RenderContext drawn = walk;
            drawn.object = object;
            drawn.layer = object->layer;
            Render::ObjectSection::set(drawn.section, *object, 0, 0);
            drawn.createObjectChain(Effect::EffectBase::MediaVideo);
            const auto lock = service().context->lock();
            // The object's first effect supplies the image, the filters after it run on that
            // image, and the result is drawn into the camera's frame.
            drawn.outputVideo(drawn.filterVideoAfter(object->effects[0]->inputVideo(drawn), nullptr));
        }
        {
            const auto lock = service().context->lock();
            Render::RenderContext turn = walk;
            // The second turn runs after every object has been drawn, so the camera's pass over
            // the frame sees all of them.
            camera->controlVideo(turn);
        }
        return readHalfPixels(service(), frame.createRenderTargetView());
    }

    // Row-major index; the size_t arithmetic matches the vector's index type.
    static Pixel at(const std::vector<Pixel>& pixels, int x, int y) { return pixels[size_t(y) * width + size_t(x)]; }

    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> cameraObject;
    std::shared_ptr<Effect::CameraControl> camera;
    Media::RenderBuffer frame;
};

TEST_F(CameraSceneTest, PixelSizeAtZeroAndTheTranslucentLayerInFrontOnly)
{
    // The 8x8 square at the centre of 40x32 covers x 16 to 23 and y 12 to 19: (40 - 8) / 2 = 16
    // and (32 - 8) / 2 = 12.
    const auto plain = renderFrame({addSquare(1, 8, red, 0)});
    // The default camera shows a zoom-100 object at z 0 at its pixel size, centred.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= 16 && x < 24 && y >= 12 && y < 20;
            ASSERT_TRUE(closeTo(at(plain, x, y), inside ? red : backdrop, 0.002f))
                << x << "," << y << ": " << describe(at(plain, x, y));
        }
    }

    struct Case {
        const char* name;
        double z;
        Pixel centre;
    };
    // The half-transparent blue square sits either nearer to the camera (z -100) or farther away
    // (z 100). In front, it blends over the red at half strength. Behind, it is hidden by the
    // opaque red even though it is drawn after it.
    const Case cases[] = {
        {"in front", -100, over({0, 0, 0.5f, 0.5f}, red)},
        {"behind", 100, red},
    };
    for (const Case& c : cases) {
        // Each row adds fresh objects on layers 2 and 3; only the objects passed to renderFrame
        // are drawn.
        const auto opaque = addSquare(2, 8, red, 0);
        const auto glass = addSquare(3, 4, blue, c.z, 50);
        const auto pixels = renderFrame({opaque, glass});
        EXPECT_TRUE(closeTo(at(pixels, 20, 16), c.centre, 0.004f)) << c.name << ": " << describe(at(pixels, 20, 16));
        EXPECT_TRUE(closeTo(at(pixels, 0, 0), backdrop, 0.002f)) << c.name;
    }
}

// The same empty scene is drawn three ways: with no anchors, which is the exported frame; with
// anchors; and with anchors but the grid setting off. Only the anchored render with the grid on
// may differ from the backdrop.
TEST_F(CameraSceneTest, TheGroundGridOnlyInThePreview)
{
    // Looking down at the origin from above: the grid's line x = 0 runs down the middle column.
    setNumber(*camera, L"Y", -700);
    setNumber(*camera, L"Z", -700);
    Render::DisplaySettings settings;
    settings.cameraGrid = 1;
    const System::Singleton<Render::DisplaySettings>::Scoped installed(settings);
    scene.editState.gridStep = 200;
    scene.editState.gridRange = 1000;
    Anchor::AnchorList list;
    Effect::AnchorPass pass;
    pass.list = &list;
    const auto exported = renderFrame({});
    const auto preview = renderFrame({}, &pass);
    settings.cameraGrid = 0;
    const auto withoutGrid = renderFrame({}, &pass);
    for (const auto& pixels : {exported, withoutGrid}) {
        for (const Pixel& p : pixels) {
            ASSERT_TRUE(closeTo(p, backdrop, 0.002f)) << describe(p);
        }
    }
    // On the line: k x (0.4, 0.4, 0.4, 0.8) over the backdrop for one edge strength k, the same in
    // every channel.
    for (const int y : {18, 24, 30}) {
        for (const int x : {19, 20}) {
            const Pixel p = at(preview, x, y);
            // Solves p = 0.4k + b(1 - 0.8k) for k using the red channel, where the backdrop's 0.25
            // makes the divisor 0.4 - 0.2 = 0.2. For example, p = 0.35 gives k = 0.5, and then
            // blue must be 0.4 * 0.5 + 0.75 * 0.6 = 0.65.
            const float k = (p[0] - backdrop[0]) / (0.4f - 0.8f * backdrop[0]);
            EXPECT_GT(k, 0.3f) << x << "," << y << ": " << describe(p);
            EXPECT_LE(k, 1.001f) << x << "," << y << ": " << describe(p);
            for (size_t c = 1; c < 3; ++c) {
                EXPECT_NEAR(p[c], 0.4f * k + backdrop[c] * (1 - 0.8f * k), 0.006f) << x << "," << y;
            }
        }
    }
    // Away from the lines x = 0 and z = 0 the frame is untouched.
    EXPECT_TRUE(closeTo(at(preview, 3, 0), backdrop, 0.002f)) << describe(at(preview, 3, 0));
}

// The ray of the light pass at a pixel: the corner rays interpolated across the frame.
LightingReference::Vec rayAt(const std::array<Anchor::Float4, 4>& corners, int x, int y)
{
    // Samples at the pixel's centre, so pixel 0 of 40 is at u = 0.0125 rather than at the edge.
    const double u = (x + 0.5) / width;
    const double v = (y + 0.5) / height;
    // The pointer to member lets one lambda blend any axis. The top edge mixes corners 0 and 1,
    // the bottom edge mixes 3 and 2, and the two are then mixed by v.
    const auto mix = [&](float Anchor::Float4::*axis) {
        const double top = corners[0].*axis * (1 - u) + corners[1].*axis * u;
        const double bottom = corners[3].*axis * (1 - u) + corners[2].*axis * u;
        return top * (1 - v) + bottom * v;
    };
    return LightingReference::normalized({mix(&Anchor::Float4::x), mix(&Anchor::Float4::y), mix(&Anchor::Float4::z)});
}

// The expected colour is grey * (base + term * colour). The term comes from the reference model,
// using the normal and gloss read back from the normal buffer, the interpolated view ray and the
// direction computed by CameraLight::direction. Brightness 80 scales the light's colour to 0.8 *
// rgb / 255, and the white ambient at 30 gives the base of 0.3.
TEST_F(CameraSceneTest, ParallelAndAmbientLightMatchTheReference)
{
    using namespace LightingReference;
    auto light = create(Effect::CameraLight::effectName);
    auto ambient = create(Effect::CameraLightAmbient::effectName);
    setNumber(*light, L"緯度", 20);
    setNumber(*light, L"経度", -30);
    setNumber(*light, L"明るさ", 80);
    setColor(*light, L"色", 255, 204, 153);
    setNumber(*ambient, L"明るさ", 30);
    setColor(*ambient, L"色", 255, 255, 255);
    cameraObject->effects = {camera, light, ambient};
    const Pixel grey = {0.5f, 0.5f, 0.5f, 1};
    const auto square = addSquare(1, 16, grey, 0);
    auto material = create(Effect::MaterialSetting::effectName);
    setNumber(*material, L"光沢度", 40);
    square->effects.push_back(material);

    float direction[3];
    Effect::CameraLight::direction(20, -30, 0, direction);
    const Vec l = {direction[0], direction[1], direction[2]};
    const double colour[3] = {0.8, 0.8 * 204 / 255, 0.8 * 153 / 255};
    // The parallel light's residual is multiplied away by the ambient record's 0.
    const double base = 0.3;
    const Effect::CameraSetup view;
    const auto corners = Effect::CameraControl::getFrustumRays(view, width, height);

    for (const bool shadows : {false, true}) {
        setCheck(*light, L"影を付ける", shadows);
        const auto first = renderFrame({square});
        const auto second = renderFrame({square});
        // Two renders of the same scene must match exactly, so nothing may build up from one frame
        // to the next.
        ASSERT_EQ(first, second) << "shadows " << shadows;
        // Each light appended its record and an empty shadow slot in the first turn.
        ASSERT_EQ(frame.lights.size(), 2u);
        EXPECT_EQ(frame.shadowBuffers.size(), 2u);
        // With the shadow checked the light's record has type 2; the expected pixels stay the same
        // in both runs.
        EXPECT_EQ(frame.lights[0].type, shadows ? 2 : 1);
        EXPECT_EQ(frame.lights[1].type, 0);
        const auto normals = readHalfPixels(service(), *frame.getNormalBuffer().getTexture());
        for (const auto& [x, y] : {std::pair{20, 16}, std::pair{13, 9}, std::pair{26, 22}}) {
            const Pixel stored = at(normals, x, y);
            // The normal buffer's alpha holds the material's gloss, 40 / 100 = 0.4.
            EXPECT_NEAR(stored[3], 0.4f, 0.002f);
            const Vec n = normalized({stored[0], stored[1], stored[2]});
            const double term = lightTerm(n, stored[3], rayAt(corners, x, y), l);
            Pixel expected = grey;
            for (size_t k = 0; k < 3; ++k) {
                expected[k] = float(grey[k] * (base + term * colour[k]));
            }
            EXPECT_TRUE(closeTo(at(first, x, y), expected, 0.006f))
                << "shadows " << shadows << " at " << x << "," << y << ": " << describe(at(first, x, y)) << " expected "
                << describe(expected);
        }
        EXPECT_TRUE(closeTo(at(first, 2, 2), backdrop, 0.002f)) << describe(at(first, 2, 2));
    }
}

// The bloom on the CPU: the bright part, box blurs of growing radius, each added back.
BlurReference::Image bloomReference(const BlurReference::Image& frame, double strength, int spread)
{
    BlurReference::Image glow = frame;
    for (Pixel& p : glow.pixels) {
        // Only light above a luma of 1 blooms. The over-bright spots of level 3 have luma 0.299 *
        // 3 + 0.587 * 1.5 + 0.114 * 0.85 ≈ 1.874, so k ≈ 0.874. The other pixels reach at most
        // 0.48 and give nothing.
        const float k = std::max(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] - 1.0f, 0.0f);
        p = {std::min(p[0] * k, 1.0f), std::min(p[1] * k, 1.0f), std::min(p[2] * k, 1.0f), std::min(k, 1.0f)};
    }
    BlurReference::Image result = frame;
    // Each added layer is weighted by spread * strength / 100 / 800. For example, strength 150
    // with spread 40 gives 40 * 150 / 100 / 800 = 0.075.
    const float x = float(spread * strength / 100 / 800);
    const auto blur = [&](int range) {
        // Horizontal then vertical box passes of the given radius make one blur of the glow.
        glow = BlurReference::boxPass(glow, false, range, 1);
        glow = BlurReference::boxPass(glow, true, range, 1);
    };
    const auto add = [&] {
        for (size_t i = 0; i < result.pixels.size(); ++i) {
            Pixel& d = result.pixels[i];
            const Pixel& s = glow.pixels[i];
            for (size_t k = 0; k < 3; ++k) {
                d[k] += s[k] * x;
            }
            // The colour channels are added, while alpha is combined as the glow laid over the
            // frame.
            d[3] = s[3] * x + d[3] * (1 - s[3]);
        }
    };
    // The radii come from integer division. Spread 40 blurs at 2 and 2, then at 5, 10 and 20,
    // adding after the first pair and after each later blur. Spread 8 gives 0, 0, 1, 2 and 4.
    blur(spread / 16);
    blur(spread / 16);
    add();
    for (const int divisor : {8, 4, 2}) {
        blur(spread / divisor);
        add();
    }
    return result;
}

TEST_F(CameraSceneTest, BloomMatchesTheReference)
{
    // Opaque, with a few over-bright spots.
    BlurReference::Image picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool spot = (x == 10 && y == 8) || (x == 30 && y == 20) || (x >= 18 && x < 21 && y == 25);
            const float level = spot ? 3.0f : 0.1f + 0.02f * float((x + 2 * y) % 20);
            picture.pixels.push_back({level, level * 0.5f, level * 0.25f + 0.1f, 1});
        }
    }
    auto bloom = create(Effect::CameraLightBloom::effectName);
    struct Case {
        double strength;
        int spread;
    };
    // The rows with zero strength or zero spread expect the picture back unchanged; the others
    // compare with bloomReference.
    for (const Case& c : {Case{100, 0}, Case{0, 400}, Case{150, 40}, Case{100, 8}, Case{300, 37}}) {
        setNumber(*bloom, L"強さ", c.strength);
        setNumber(*bloom, L"拡散", c.spread);
        // The bloom is drawn twice from scratch, and the two results must match exactly.
        std::vector<Pixel> runs[2];
        for (auto& run : runs) {
            frame.release();
            frame.createTexture2D(width, height);
            const auto lock = service().context->lock();
            const auto source = upload(picture);
            // A plain copy with blending off puts the picture into the frame exactly before the
            // bloom runs on it.
            resources()
                .shaders.general(Resource::ShaderList::PlainCopy)
                .draw(frame, *source, resources().blendStates.get(Effect::OutputShaderEffect::BlendOff), nullptr);
            Render::RenderContext context;
            context.scene = &scene;
            context.view.target = &frame;
            bloom->controlVideo(context);
            run = readHalfPixels(service(), frame.createRenderTargetView());
        }
        const std::string name = std::to_string(c.strength) + " / " + std::to_string(c.spread);
        ASSERT_EQ(runs[0], runs[1]) << name;
        const BlurReference::Image expected =
            c.strength > 0 && c.spread > 0 ? bloomReference(picture, c.strength, c.spread) : picture;
        BlurReference::expectImage({width, height, runs[0]}, expected, 0.004f, name);
    }
}

// The same kind of scene through the render walk of the video worker, which gives the camera its two
// turns, draws the layers of its range in between and hands the finished frame over.
class CameraWalkTest : public RegisteredFilterTest {
protected:
    // Finds no effect for any name and no output effect for any effect. The constructor installs
    // it as the lookup seam for this fixture's lifetime.
    class NoLookup : public Edit::EffectLookup {
    public:
        const Effect::EffectBase* findEffect(std::wstring_view) const override { return nullptr; }
        const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { return nullptr; }
    };

    CameraWalkTest() { lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup); }
    ~CameraWalkTest() override
    {
        // The worker is destroyed first, so no render can still reach the lookup once it is
        // uninstalled.
        worker.reset();
        lookupInstalled_.reset();
    }

    Edit::Scene& scene() { return *edit.getCurrentScene(); }
    static Pixel at(const std::vector<Pixel>& pixels, int x, int y) { return pixels[size_t(y) * width + size_t(x)]; }

    std::shared_ptr<Edit::Object> place(int layer, std::vector<std::shared_ptr<Effect::EffectBase>> effects)
    {
        auto object = scene().addObject(layer, 0, 9);
        // Only an object whose first effect is a control effect, as the camera is, gets a layer
        // range; the layers below it are then drawn between the camera's two turns.
        object->hasLayerRange = effects.front()->kind == Effect::EffectBase::KindControl;
        object->effects = std::move(effects);
        scene().updateLayerObjects();
        return object;
    }

    struct Rendered {
        std::vector<Pixel> pixels;
        std::vector<Pixel> normals;
        size_t lights = 0;
    };

    Rendered render()
    {
        // The worker is created on the first render and reused by the second, so the comparison of
        // the two frames also covers state the worker keeps between frames.
        if (!worker) {
            Render::RenderVideoWorker::Options options;
            options.temporaryImageCacheSize = width * height * 16;
            worker = std::make_unique<Render::RenderVideoWorker>(edit, options);
        }
        std::promise<Rendered> done;
        worker->requestRenderingFrame(
            Render::RenderTaskType::OneShot, 0, [this, &done](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                Rendered result;
                const Gpu::ContextLock lock(*service().context);
                result.pixels = readHalfPixels(service(), buffer.createShaderResourceView());
                result.normals = readHalfPixels(service(), *buffer.getNormalBuffer().getTexture());
                result.lights = buffer.lights.size();
                done.set_value(std::move(result));
            });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    NoLookup lookup;
    Event::EventService events;
    Edit::EditService edit{events};
    std::unique_ptr<Render::RenderVideoWorker> worker;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

TEST_F(CameraWalkTest, ALitSquareUnderTheCameraMatchesTheLightReference)
{
    using namespace LightingReference;
    scene().videoWidth = width;
    scene().videoHeight = height;
    auto camera = create(Effect::CameraControl::effectName);
    auto light = create(Effect::CameraLight::effectName);
    auto ambient = create(Effect::CameraLightAmbient::effectName);
    setNumber(*light, L"緯度", -25);
    setNumber(*light, L"経度", 40);
    setNumber(*light, L"明るさ", 100);
    setColor(*light, L"色", 153, 204, 255);
    setCheck(*light, L"影を付ける", false);
    setNumber(*ambient, L"明るさ", 20);
    setColor(*ambient, L"色", 255, 255, 255);
    place(0, {camera, light, ambient});
    const Pixel grey = {0.4f, 0.4f, 0.4f, 1};
    auto material = create(Effect::MaterialSetting::effectName);
    setNumber(*material, L"光沢度", 60);
    place(1, {std::make_shared<StubInput>(16, 16, std::vector<Pixel>(16 * 16, grey)),
              std::make_shared<Effect::VideoOutput>(), material});

    const Rendered first = render();
    const Rendered second = render();
    ASSERT_EQ(first.pixels, second.pixels) << "the same frame twice";
    // One record from the parallel light and one from the ambient light.
    EXPECT_EQ(first.lights, 2u);

    float direction[3];
    Effect::CameraLight::direction(-25, 40, 0, direction);
    const Vec l = {direction[0], direction[1], direction[2]};
    const double colour[3] = {153.0 / 255, 204.0 / 255, 1.0};
    // The parallel light at full brightness leaves no residual, so only the ambient record's colour
    // is left as the base.
    const double base = 0.2;
    const auto corners = Effect::CameraControl::getFrustumRays(Effect::CameraSetup{}, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel got = at(first.pixels, x, y);
            // The default camera shows the square at its pixel size in the middle.
            if (x < 12 || x >= 28 || y < 8 || y >= 24) {
                ASSERT_TRUE(closeTo(got, Pixel{0, 0, 0, 0}, 0.002f)) << x << "," << y << ": " << describe(got);
                continue;
            }
            const Pixel stored = at(first.normals, x, y);
            // The normal buffer's alpha holds the material's gloss, 60 / 100 = 0.6.
            ASSERT_NEAR(stored[3], 0.6f, 0.002f) << x << "," << y;
            const double term =
                lightTerm(normalized({stored[0], stored[1], stored[2]}), stored[3], rayAt(corners, x, y), l);
            Pixel expected = grey;
            for (size_t k = 0; k < 3; ++k) {
                expected[k] = float(grey[k] * (base + term * colour[k]));
            }
            ASSERT_TRUE(closeTo(got, expected, 0.006f))
                << x << "," << y << ": " << describe(got) << " expected " << describe(expected);
        }
    }
}

} // namespace
