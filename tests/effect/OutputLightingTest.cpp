/*
 * Checks the output draw's depth, translucent layer, shadow, lighting and billboard paths under a
 * camera that looks straight at the frame. The fixture gives each test a camera object and a way
 * to clear the frame to the backdrop. Its draw places one uniform object and outputs it into the
 * frame under that camera, with the device context locked. Tests read back the frame, its normal
 * buffer or a shadow map, or call the output effect's own resolveTransparency and applyLights
 * between draws and reads. The last test draws images and objects, through explicit views, into
 * the frame and into separate buffers.
 */
#include "effect/OutputDrawSupport.h"
#include "support/LightingReference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OutputDrawSupport;

namespace {

const Pixel lightRed = {1, 0, 0, 1};
const Pixel lightBlue = {0, 0, 1, 1};

// Objects drawn under a camera that looks straight at the frame (depth grows towards negative Z).
class OutputLightingTest : public OutputDrawTest {
protected:
    // Runs before each test, so the camera holds exactly one StraightCamera; the billboard test
    // reaches it as effects[0].
    void SetUp() override
    {
        camera->effects.push_back(
            std::make_shared<StraightCamera>(static_cast<float>(frameWidth), static_cast<float>(frameHeight)));
    }

    // Recreating the texture drops the depth and translucent layer state left by earlier draws,
    // and the frame is then cleared to the backdrop.
    void freshFrame()
    {
        frame.release();
        frame.createTexture2D(frameWidth, frameHeight);
        service().context->clearRenderTarget(frame.createRenderTargetView(), backdrop.data());
    }

    // One object of the colour under the camera, drawn as the object worker draws it.
    void draw(const Pixel& colour, double z, double transparency = 0, int blend = 0, uint32_t size = 4)
    {
        // A size x size picture of one colour, so filtering inside it leaves the centre pixel
        // unchanged.
        auto& output = place<Effect::VideoOutput>(size, size, std::vector<Pixel>(size * size, colour));
        number(output, L"Z").setValue(z, 0);
        number(output, L"透明度").setValue(transparency, 0);
        select(output, L"合成モード").value = blend;
        Render::RenderContext drawn = context();
        drawn.view.cameraControl = camera;
        const auto lock = service().context->lock();
        drawn.outputVideo(object->effects[0]->inputVideo(drawn));
    }

    Render::RenderContext cameraContext()
    {
        Render::RenderContext result = context();
        result.view.cameraControl = camera;
        return result;
    }

    // The placed object's second effect is the VideoOutput; resolveTransparency and applyLights
    // are called on it directly.
    Effect::OutputShaderEffect& drawer() { return static_cast<Effect::VideoOutput&>(*object->effects[1]); }

    Pixel centre(const std::vector<Pixel>& pixels) const
    {
        return pixels[(frameHeight / 2) * frameWidth + frameWidth / 2];
    }
    std::vector<Pixel> framePixels() { return readHalfPixels(service(), frame.createRenderTargetView()); }

    std::shared_ptr<Edit::Object> camera = std::make_shared<Edit::Object>();
};

// Each case draws two objects into a fresh frame and checks the centre pixel twice: straight after
// drawing and again after resolveTransparency.
TEST_F(OutputLightingTest, CoplanarBandAndTheTranslucentLayer)
{
    struct Draw {
        Pixel colour;
        double z;
        double transparency;
    };
    struct Case {
        const char* name;
        std::vector<Draw> draws;
        // The centre before and after the layer is resolved.
        Pixel drawn, resolved;
    };
    // Premultiplied half blue over opaque red: (0, 0, 0.5) + (1, 0, 0) × (1 - 0.5) gives (0.5, 0,
    // 0.5, 1).
    const Pixel halfBlueOverRed = over({0, 0, 0.5f, 0.5f}, lightRed);
    // A translucent object leaves the frame red while drawing and shows only after the resolve.
    // Even then it shows only when it is nearer than the opaque red at Z 0, in either draw order.
    const Case cases[] = {
        // The later of two objects on one plane lands at half strength.
        {"coplanar", {{lightRed, 0, 0}, {lightBlue, 0, 0}}, {0.5f, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}},
        {"translucent in front", {{lightRed, 0, 0}, {lightBlue, -100, 50}}, lightRed, halfBlueOverRed},
        {"translucent behind", {{lightRed, 0, 0}, {lightBlue, 100, 50}}, lightRed, lightRed},
        {"opaque behind the layer", {{lightBlue, -100, 50}, {lightRed, 0, 0}}, lightRed, halfBlueOverRed},
        {"opaque in front clears the layer", {{lightBlue, 100, 50}, {lightRed, 0, 0}}, lightRed, lightRed},
    };
    for (const Case& test : cases) {
        freshFrame();
        for (const Draw& d : test.draws) {
            draw(d.colour, d.z, d.transparency);
        }
        const std::vector<Pixel> drawn = framePixels();
        EXPECT_TRUE(closeTo(centre(drawn), test.drawn, 0.002f)) << test.name << ": " << describe(centre(drawn));
        {
            const auto lock = service().context->lock();
            // Under the lock, resolveTransparency brings the translucent draws into the frame.
            drawer().resolveTransparency(frame);
        }
        const std::vector<Pixel> resolved = framePixels();
        EXPECT_TRUE(closeTo(centre(resolved), test.resolved, 0.002f))
            << test.name << ": " << describe(centre(resolved));
        EXPECT_TRUE(closeTo(resolved[0], backdrop, 0.001f)) << test.name;
    }
}

// A 0.5 grey object at Z 0 is drawn with blend 0 and with blend 1 under a shadow-casting light.
// Both write the normal buffer, but only blend 0 writes the shadow map.
TEST_F(OutputLightingTest, OnlyObjectsOfBlendZeroCastShadows)
{
    for (const int blend : {0, 1}) {
        freshFrame();
        // A shadow-casting light from the viewer's side whose map spans 8 pixels of the scene.
        frame.lights.push_back({2, {0, 0, -1}, {1, 1, 1}, 0, {8, 1000}, {0, 0}});
        frame.shadowBuffers.resize(1);
        draw({0.5f, 0.5f, 0.5f, 1}, 0, 0, blend);
        // Lit draws write the surface's normal and gloss.
        const Pixel normal = centre(readHalfPixels(service(), *frame.getNormalBuffer().getTexture()));
        // The surface faces the camera, so its normal has magnitude 1 along z, with its sign left
        // open here; 0.7 is the gloss kept in the fourth channel.
        EXPECT_NEAR(std::fabs(normal[2]), 1, 0.002f) << blend;
        EXPECT_NEAR(normal[3], 0.7f, 0.002f) << blend;
        // Two floats per texel: a depth and its square.
        const std::vector<float> map = readFloatValues(service(), *frame.getShadowBuffer(0).getTexture(), 2);
        // The object lies 1 unit from the light: depth 1 / 1000 + 0.5 under the map's centre.
        const size_t middle = (shadowSize / 2 * shadowSize + shadowSize / 2) * 2;
        // 1.0 is what the map holds where nothing was drawn, as its corner at map[0] shows.
        const float expected = blend == 0 ? 0.501f : 1.0f;
        EXPECT_NEAR(map[middle], expected, 1e-4f) << blend;
        // The second channel holds the square, so 0.501 × 0.501 ≈ 0.251.
        EXPECT_NEAR(map[middle + 1], expected * expected, 1e-4f) << blend;
        EXPECT_EQ(map[0], 1.0f) << blend;
    }
}

// A first draw under a plain light fills the normal buffer. The lights are then swapped for an
// ambient record and a side light, and applyLights shades the frame, which must match the CPU
// reference from LightingReference.
TEST_F(OutputLightingTest, TheLightPassShadesLitSurfacesOnly)
{
    using namespace LightingReference;
    freshFrame();
    const Pixel grey = {0.5f, 0.5f, 0.5f, 1};
    frame.lights.push_back({1, {0, 0, -1}, {1, 1, 1}, 0, {0, 0}, {0, 0}});
    draw(grey, 0, 0, 0, 8);
    const Pixel stored = centre(readHalfPixels(service(), *frame.getNormalBuffer().getTexture()));
    const Vec n = normalized({stored[0], stored[1], stored[2]});
    // An ambient record and a light from a side, seen along a slanted ray.
    const Vec l = normalized({0.6 * n.z, 0, 0.8 * n.z});
    const Vec ray = normalized({0, 0.28 * n.z, 0.96 * n.z});
    frame.lights = {
        {0, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, 1, {0, 0}, {0, 0}},
        {1, {float(l.x), float(l.y), float(l.z)}, {0.5f, 0.4f, 0.3f}, 0.5f, {0, 0}, {0, 0}},
    };
    const Anchor::Float4 r = {float(ray.x), float(ray.y), float(ray.z), 0};
    {
        const auto lock = service().context->lock();
        Render::RenderContext lit = cameraContext();
        // The same ray is passed four times, so every pixel is viewed along that one ray.
        drawer().applyLights(lit, frame, {r, r, r, r});
    }
    const std::vector<Pixel> pixels = framePixels();
    // The residuals multiply to 0.5, which every channel of the ambient light gains.
    const double ambient[3] = {0.6, 0.7, 0.8};
    const double colour[3] = {0.5, 0.4, 0.3};
    const double term = lightTerm(n, stored[3], ray, l);
    Pixel expected = grey;
    for (size_t k = 0; k < 3; ++k) {
        // Each channel scales the surface colour; for red, 0.5 × (0.6 + term × 0.5).
        expected[k] = float(grey[k] * (ambient[k] + term * colour[k]));
    }
    EXPECT_TRUE(closeTo(centre(pixels), expected, 0.004f))
        << describe(centre(pixels)) << " expected " << describe(expected);
    // No surface, no light.
    EXPECT_TRUE(closeTo(pixels[0], backdrop, 0.001f)) << describe(pixels[0]);
}

// Each case draws the half red, half green picture with a billboard mode and a moved eye. It is
// compared pixel by pixel with billboard 0 from the straight eye, turned by the case's Y軸回転.
TEST_F(OutputLightingTest, BillboardsTurnWithTheCamerasLineOfSight)
{
    // Left half red, right half green, so that a turn the wrong way shows.
    std::vector<Pixel> picture;
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 16; ++u) {
            picture.push_back(u < 8 ? Pixel{1, 0, 0, 1} : Pixel{0, 1, 0, 1});
        }
    }
    const auto drawOnce = [&](int billboard, const Anchor::Float4& eye, double turn) {
        // The eye is set on the shared camera before the frame is cleared; the result pairs the
        // frame with the context's fixedFocus after drawing.
        static_cast<StraightCamera&>(*camera->effects[0]).eye = eye;
        freshFrame();
        auto& output = place<Effect::VideoOutput>(16, 4, picture);
        number(output, L"Y軸回転").setValue(turn, 0);
        Render::RenderContext drawn = cameraContext();
        drawn.view.billboard = billboard;
        {
            const auto lock = service().context->lock();
            drawn.outputVideo(object->effects[0]->inputVideo(drawn));
        }
        return std::make_pair(framePixels(), drawn.fixedFocus);
    };
    struct Case {
        int billboard;
        // The camera's eye, looking at the origin, and the turn about y it amounts to.
        Anchor::Float4 eye;
        double turn;
    };
    // An eye at (-1, 0, -1) looking at the origin is 45 degrees off the z axis, and the mirrored
    // eye gives -45; at x -0.5 the angle is atan(0.5), 26.565 degrees.
    const Case cases[] = {
        {3, {0, 0, -1, 1}, 0},
        {3, {-1, 0, -1, 1}, 45},
        {3, {-0.5f, 0, -1, 1}, 26.56505118},
        {3, {1, 0, -1, 1}, -45},
        // Other billboard modes only fix the focus.
        {1, {-1, 0, -1, 1}, 0},
    };
    for (const Case& c : cases) {
        const auto [turned, fixedFocus] = drawOnce(c.billboard, c.eye, 0);
        const auto [reference, unused] = drawOnce(0, {0, 0, -1, 1}, c.turn);
        // Every nonzero mode here must set fixedFocus, including mode 1, which does not turn.
        EXPECT_TRUE(fixedFocus) << c.billboard;
        for (size_t i = 0; i < turned.size(); ++i) {
            ASSERT_TRUE(closeTo(turned[i], reference[i], 0.01f))
                << "billboard " << c.billboard << " eye x " << c.eye.x << " pixel " << i % frameWidth << ","
                << i / frameWidth << ": " << describe(turned[i]) << " expected " << describe(reference[i]);
        }
    }
    // Billboard 0 leaves fixedFocus unset even with a moved eye.
    EXPECT_FALSE(drawOnce(0, {-1, 0, -1, 1}, 0).second);
}

// Each kind draws the same 4 x 4 colour at an offset, either into the frame or into a frame-sized
// target. Every pixel is compared: inside the square with the composited colour, outside with the
// colour the target was cleared to.
TEST_F(OutputLightingTest, ImagesDrawnByAnExplicitViewOrIntoImages)
{
    const Pixel colour = {0.5f, 0.25f, 0.125f, 0.75f};
    const auto covered = [](int px, int py, float x, float y) {
        // Left and top edges of a 4 x 4 square centred at the frame centre plus x, y; with whole x
        // and y, the square lies on pixel boundaries.
        const float left = frameWidth / 2.0f + x - 2, top = frameHeight / 2.0f + y - 2;
        return px >= left && px < left + 4 && py >= top && py < top + 4;
    };
    struct Case {
        const char* name;
        // 0 the frame with blending, 1 the frame replaced, 2 an image, 3 the object into an image.
        int kind;
        float x, y, alpha;
        int blend;
    };
    const Case cases[] = {
        {"to frame over", 0, 5, -3, 0.5f, 0},
        {"to frame replacing", 1, -6, 2, 0.5f, 0},
        {"image over", 2, 3, 4, 1, 0},
        {"image multiplied", 2, -4, 2, 0.5f, 3},
        {"object into an image", 3, 6, -2, 0.5f, 0},
    };
    for (const Case& test : cases) {
        auto& output = place<Effect::VideoOutput>(4, 4, std::vector<Pixel>(16, colour));
        freshFrame();
        auto image = makeHalfBuffer(4, 4, std::vector<Pixel>(16, colour));
        auto target = Media::ResourceBuffer::create(frameWidth, frameHeight, service().pixelFormat);
        // The object-to-image draw goes into a transparent target so its output can be read alone;
        // the other kinds start from the backdrop.
        const Pixel clearColour = test.kind == 3 ? Pixel{0, 0, 0, 0} : backdrop;
        target->clear(clearColour.data());
        Effect::OutputView view;
        view.x = test.x;
        view.y = test.y;
        view.alpha = test.alpha;
        view.blend = test.blend;
        std::vector<Pixel> pixels;
        {
            const auto lock = service().context->lock();
            if (test.kind <= 1) {
                // The last argument chooses between blending over the frame (kind 0) and replacing
                // it (kind 1).
                output.drawImageToFrame(view, frame, *image, test.kind == 0);
            } else if (test.kind == 2) {
                output.drawImage(view, *target, image.get(), nullptr);
            } else {
                number(output, L"X").setValue(test.x, 0);
                number(output, L"Y").setValue(test.y, 0);
                number(output, L"透明度").setValue(50, 0);
                Render::RenderContext drawn = context();
                output.drawObjectToImage(drawn, *target, image.get());
            }
        }
        pixels = readHalfPixels(service(),
                                test.kind <= 1 ? frame.createRenderTargetView() : target->createShaderResourceView());
        // The colour is premultiplied, so alpha scales all four channels.
        const Pixel faded = {colour[0] * test.alpha, colour[1] * test.alpha, colour[2] * test.alpha,
                             colour[3] * test.alpha};
        for (int py = 0; py < int(frameHeight); ++py) {
            for (int px = 0; px < int(frameWidth); ++px) {
                Pixel expected = clearColour;
                if (covered(px, py, test.x, test.y)) {
                    switch (test.kind) {
                    case 0:
                    case 2:
                        expected =
                            test.blend ? blended(test.blend, colour, backdrop, test.alpha) : over(faded, backdrop);
                        break;
                    case 1:
                        // Replacing writes the faded colour itself, with nothing of the backdrop.
                        expected = faded;
                        break;
                    default:
                        // At full alpha, whatever the object's transparency.
                        expected = colour;
                    }
                }
                const Pixel& got = pixels[py * frameWidth + px];
                ASSERT_TRUE(closeTo(got, expected, 0.004f)) << test.name << " at " << px << "," << py << ": "
                                                            << describe(got) << " expected " << describe(expected);
            }
        }
    }
}

} // namespace
