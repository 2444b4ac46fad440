/*
 * Checks how output effects put a picture into the frame by rendering it and comparing each frame
 * pixel with a value worked out on the CPU. Helpers from OutputDrawSupport place an object with a
 * picture, set its numbers and selections by parameter name, render, and read pixels back. The
 * over and blended helpers give the reference compositing. Video output is checked for position,
 * zoom, aspect, rotation, transparency and blend modes, and both outputs for the pixel-exact copy.
 * Simple output is also checked for when it switches to the transformed draw. The last test draws
 * two objects under a camera into a freshly made frame to check depth.
 */
#include "effect/OutputDrawSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OutputDrawSupport;

namespace {

// An 8 x 8 picture of four 4 x 4 quadrants (premultiplied; the last one translucent).
const Pixel quadrants[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.25f, 0.25f, 0, 0.5f}};
// Row-major, v outer and u inner, matching the frame's py * width + px indexing; (v / 4) * 2 + u /
// 4 picks top-left 0, top-right 1, bottom-left 2, bottom-right 3, so pixel (5, 2) takes quadrant
// 1.
std::vector<Pixel> quadrantPicture()
{
    std::vector<Pixel> pixels;
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            pixels.push_back(quadrants[(v / 4) * 2 + u / 4]);
        }
    }
    return pixels;
}

// Each case sets X, Y, 拡大率, Z軸回転, 透明度 and 縦横比 from the case's x, y, zoom, angle, transparency and
// aspect, renders once, and compares every frame pixel away from quadrant seams with the quadrant
// colour found by the inverse mapping.
TEST_F(OutputDrawTest, ImagesLandAtTheirPlaceSizeRotationAndAlpha)
{
    struct Case {
        double x, y, zoom, angle, transparency, aspect;
    };
    const Case cases[] = {
        {0, 0, 100, 0, 0, 0},    {5, -3, 100, 0, 0, 0}, {-7, 4, 200, 0, 0, 0},
        {0, 0, 100, 90, 0, 0},   {3, 2, 150, 30, 0, 0}, {0, 0, 100, 0, 50, 0},
        {2, 1, 200, -45, 25, 0}, {0, 0, 200, 0, 0, 50}, {0, 0, 200, 0, 0, -50},
    };
    for (const Case& test : cases) {
        // Labels every failure so the failing case can be told apart inside the loop.
        const std::string what = "x " + std::to_string(test.x) + " y " + std::to_string(test.y) + " zoom " +
                                 std::to_string(test.zoom) + " angle " + std::to_string(test.angle) + " transparency " +
                                 std::to_string(test.transparency) + " aspect " + std::to_string(test.aspect);
        auto& output = place<Effect::VideoOutput>(8, 8, quadrantPicture());
        number(output, L"X").setValue(test.x, 0);
        number(output, L"Y").setValue(test.y, 0);
        number(output, L"拡大率").setValue(test.zoom, 0);
        number(output, L"Z軸回転").setValue(test.angle, 0);
        number(output, L"透明度").setValue(test.transparency, 0);
        number(output, L"縦横比").setValue(test.aspect, 0);
        const std::vector<Pixel> drawn = render();

        // Frame pixel centre -> picture coordinates, undoing position, rotation and zoom.
        const double radians = test.angle * 3.14159265358979 / 180;
        const double c = std::cos(radians), s = std::sin(radians);
        // 縦横比 squeezes one axis only: aspect 50 at zoom 200 gives zoomX 2 × 0.5 = 1 and zoomY 2,
        // while aspect -50 gives zoomX 2 and zoomY 1.
        double zoomX = test.zoom / 100, zoomY = test.zoom / 100;
        zoomX *= test.aspect > 0 ? (100 - test.aspect) / 100 : 1;
        zoomY *= test.aspect < 0 ? (100 + test.aspect) / 100 : 1;
        // 透明度 50 scales the premultiplied quadrant by 0.5 before it goes over the backdrop.
        const float alpha = static_cast<float>(1 - test.transparency / 100);
        int checked = 0, covered = 0;
        for (uint32_t py = 0; py < frameHeight; ++py) {
            for (uint32_t px = 0; px < frameWidth; ++px) {
                // Offset from the frame centre to this pixel's centre, less the object position;
                // with x 5, a pixel whose centre lies 5.5 right of the frame centre gives wx 0.5.
                const double wx = px + 0.5 - frameWidth / 2.0 - test.x;
                const double wy = py + 0.5 - frameHeight / 2.0 - test.y;
                // Rotating by -angle and dividing by zoom gives picture coordinates, shifted by 4
                // so that 0..8 spans the 8 x 8 picture; at angle 0, zoom 100 and x 0 the pixel
                // just right of centre gets u 4.5, in the right-hand quadrants.
                const double u = (wx * c + wy * s) / zoomX + 4;
                const double v = (-wx * s + wy * c) / zoomY + 4;
                // Skip pixels whose sample mixes two quadrants or the edge.
                const auto nearBoundary = [](double t) {
                    // Within 0.75 of a seam or an edge, filtering may mix neighbouring colours, so
                    // the exact value there is not predictable.
                    return std::fabs(t) < 0.75 || std::fabs(t - 4) < 0.75 || std::fabs(t - 8) < 0.75;
                };
                if (nearBoundary(u) || nearBoundary(v)) {
                    continue;
                }
                Pixel expected = backdrop;
                // Where u or v falls outside 0..8 the picture does not reach, and the pixel must
                // still hold the backdrop.
                if (u > 0 && u < 8 && v > 0 && v < 8) {
                    const Pixel& q = quadrants[(v > 4 ? 2 : 0) + (u > 4 ? 1 : 0)];
                    expected = over({q[0] * alpha, q[1] * alpha, q[2] * alpha, q[3] * alpha}, backdrop);
                    ++covered;
                }
                ++checked;
                const Pixel& got = drawn[py * frameWidth + px];
                EXPECT_TRUE(closeTo(got, expected, 0.004f))
                    << what << " at " << px << "," << py << ": " << describe(got) << " expected " << describe(expected);
            }
        }
        // Keeps a case from passing vacuously: enough pixels must be checked, and some of them
        // must land on the picture.
        EXPECT_GT(covered, 8) << what;
        EXPECT_GT(checked, 600) << what;
    }
}

// Each blend mode from 0 to 12 is tried with each colour at transparency 0 and 50, drawn as a
// uniform 4 x 4 object. The frame's centre pixel must then match blended at the faded alpha.
TEST_F(OutputDrawTest, BlendModesFollowTheirFormulasOnKnownPixels)
{
    // Two object colours against a dark and a light backdrop half (overlay switches at 0.5).
    const Pixel colours[2] = {{0.5f, 0.25f, 0.125f, 0.75f}, {0.375f, 0.625f, 0.25f, 1}};
    for (int mode = 0; mode <= 12; ++mode) {
        for (const Pixel& colour : colours) {
            for (const double transparency : {0.0, 50.0}) {
                auto& output = place<Effect::VideoOutput>(4, 4, std::vector<Pixel>(16, colour));
                select(output, L"合成モード").value = mode;
                number(output, L"透明度").setValue(transparency, 0);
                const std::vector<Pixel> drawn = render();
                const Pixel expected = blended(mode, colour, backdrop, static_cast<float>(1 - transparency / 100));
                // Because the object is uniform, its centre pixel shows the same colour under any
                // filtering.
                const Pixel& got = drawn[(frameHeight / 2) * frameWidth + frameWidth / 2];
                EXPECT_TRUE(closeTo(got, expected, 0.006f))
                    << "mode " << mode << " colour " << describe(colour) << " transparency " << transparency << ": "
                    << describe(got) << " expected " << describe(expected);
                // Outside the object the frame is untouched.
                EXPECT_TRUE(closeTo(drawn[0], backdrop, 0.001f)) << "mode " << mode;
            }
        }
    }
}

// A picture whose every pixel differs, so that any resampling shows.
std::vector<Pixel> distinctPicture(uint32_t width, uint32_t height)
{
    std::vector<Pixel> pixels;
    for (uint32_t v = 0; v < height; ++v) {
        for (uint32_t u = 0; u < width; ++u) {
            // Red grows with u and green with v in steps of 1/16, so pixels stay distinct while
            // width and height are at most 16.
            pixels.push_back({static_cast<float>(u) / 16, static_cast<float>(v) / 16, 0.5f, 1});
        }
    }
    return pixels;
}

// Each case places a SimpleOutput and sets its numbers and blend, then shifts the render context's
// view by viewX, viewY and centreX. isPixelExact must accept that view at zoom 1 before the frame
// is compared pixel by pixel with a direct copy.
TEST_F(OutputDrawTest, SimpleOutputCopiesPixelExactlyAtWholePositions)
{
    struct Case {
        double x, y;
        float viewX, viewY, centreX;
        int blend;
        float transparency;
    };
    // The 7 x 5 picture's odd size puts its corner half a pixel off the frame centre: the offset
    // rounds away from zero. Only the pixels the picture covers are drawn: pictures across each
    // edge of the frame, and wholly beyond it, show the rest is left as it was.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},    {5, -3, 0, 0, 0, 0, 0},  {-20, -16, 0, 0, 0, 0, 0}, {3, 2, 4, -1, 2, 0, 0},
        {1, 1, 0, 0, 0, 0, 50},   {2, 0, 0, 0, 0, 3, 0},   {18, 15, 0, 0, 0, 0, 0},   {18, 15, 0, 0, 0, 3, 25},
        {-20, 15, 0, 0, 0, 5, 0}, {60, -3, 0, 0, 0, 0, 0}, {0, -40, 0, 0, 0, 3, 0},
    };
    const uint32_t width = 7, height = 5;
    const std::vector<Pixel> picture = distinctPicture(width, height);
    for (const Case& test : cases) {
        const std::string what = "x " + std::to_string(test.x) + " y " + std::to_string(test.y);
        auto& output = place<Effect::SimpleOutput>(width, height, picture);
        number(output, L"X").setValue(test.x, 0);
        number(output, L"Y").setValue(test.y, 0);
        number(output, L"透明度").setValue(test.transparency, 0);
        select(output, L"合成モード").value = test.blend;
        Render::RenderContext drawn = context();
        drawn.view.x = test.viewX;
        drawn.view.y = test.viewY;
        drawn.view.cx = test.centreX;
        ASSERT_TRUE(Effect::SimpleOutput::isPixelExact(drawn.view, 1.0)) << what;
        const std::vector<Pixel> pixels = render(drawn);

        // Frame pixel p shows picture pixel p + offset, offset as the direct copy rounds it.
        const int offsetX = static_cast<int>(
            std::round((width - static_cast<float>(frameWidth)) * 0.5f + (test.centreX - (test.viewX + test.x))));
        const int offsetY = static_cast<int>(
            std::round((height - static_cast<float>(frameHeight)) * 0.5f + (0 - (test.viewY + test.y))));
        const float alpha = 1 - test.transparency / 100;
        for (int py = 0; py < static_cast<int>(frameHeight); ++py) {
            for (int px = 0; px < static_cast<int>(frameWidth); ++px) {
                const int u = px + offsetX, v = py + offsetY;
                Pixel expected = backdrop;
                // Frame pixels whose source lies outside the 7 x 5 picture must keep the backdrop;
                // the cases at 18, 15 and 60, -3 depend on this.
                if (u >= 0 && u < static_cast<int>(width) && v >= 0 && v < static_cast<int>(height)) {
                    const Pixel& p = picture[v * width + u];
                    // A nonzero blend uses the mode's formula with alpha; blend 0 is a plain
                    // premultiplied over.
                    expected = test.blend ? blended(test.blend, p, backdrop, alpha)
                                          : over({p[0] * alpha, p[1] * alpha, p[2] * alpha, p[3] * alpha}, backdrop);
                }
                const Pixel& got = pixels[py * frameWidth + px];
                // Exact for the plain copy: no filtering may touch it.
                const float tolerance = test.transparency == 0 && test.blend == 0 ? 0 : 0.004f;
                EXPECT_TRUE(closeTo(got, expected, tolerance))
                    << what << " at " << px << "," << py << ": " << describe(got) << " expected " << describe(expected);
            }
        }
    }
}

// 標準描画 left unmoved (whole pixels, no turn, zoom or depth) copies the picture pixel for pixel,
// as the transformed draw places it: checked against the CPU and against a full turn, which takes
// the transformed draw and must land on the same pixels.
TEST_F(OutputDrawTest, VideoOutputCopiesPixelExactlyWhenNothingWouldResample)
{
    struct Case {
        double x, y, centreX, centreY, transparency;
        int blend;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},   {5, -3, 0, 0, 0, 0}, {-14, -11, 0, 0, 0, 0}, {3, 2, 2, -4, 0, 0},
        {1, -1, 0, 0, 50, 0}, {2, 0, 0, 0, 0, 3},  {0, 4, 0, 0, 25, 5},    {1, 2, 0, 0, 0, 21},
    };
    // Even sizes on the even frame: the picture's corner lies on a pixel corner.
    const uint32_t width = 8, height = 6;
    const std::vector<Pixel> picture = distinctPicture(width, height);
    for (const Case& test : cases) {
        const std::string what = "x " + std::to_string(test.x) + " y " + std::to_string(test.y) + " centre " +
                                 std::to_string(test.centreX) + "," + std::to_string(test.centreY) + " blend " +
                                 std::to_string(test.blend);
        // Both frames come from a fresh placement with the same numbers, so only the Z軸回転 of 0 or
        // 360 differs between them.
        const auto draw = [&](double turn) {
            auto& output = place<Effect::VideoOutput>(width, height, picture);
            number(output, L"X").setValue(test.x, 0);
            number(output, L"Y").setValue(test.y, 0);
            number(output, L"中心X").setValue(test.centreX, 0);
            number(output, L"中心Y").setValue(test.centreY, 0);
            number(output, L"透明度").setValue(test.transparency, 0);
            number(output, L"Z軸回転").setValue(turn, 0);
            select(output, L"合成モード").value = test.blend;
            return render();
        };
        const std::vector<Pixel> copied = draw(0);
        const std::vector<Pixel> turned = draw(360);

        // The picture centre sits at the frame centre plus X, Y minus 中心X, 中心Y: with x 5 and no
        // centre the offset is 4 - frameWidth / 2 - 5, so frame column frameWidth / 2 + 1 shows
        // picture column 0.
        const int offsetX =
            static_cast<int>(width / 2) - static_cast<int>(frameWidth / 2) + static_cast<int>(test.centreX - test.x);
        const int offsetY =
            static_cast<int>(height / 2) - static_cast<int>(frameHeight / 2) + static_cast<int>(test.centreY - test.y);
        const float alpha = static_cast<float>(1 - test.transparency / 100);
        int covered = 0;
        for (int py = 0; py < static_cast<int>(frameHeight); ++py) {
            for (int px = 0; px < static_cast<int>(frameWidth); ++px) {
                const int u = px + offsetX, v = py + offsetY;
                Pixel expected = backdrop;
                if (u >= 0 && u < static_cast<int>(width) && v >= 0 && v < static_cast<int>(height)) {
                    const Pixel& p = picture[v * width + u];
                    // Blends from 20 on are not object blends: the picture goes plainly over.
                    expected = test.blend && test.blend < 20
                                   ? blended(test.blend, p, backdrop, alpha)
                                   : over({p[0] * alpha, p[1] * alpha, p[2] * alpha, p[3] * alpha}, backdrop);
                    ++covered;
                }
                const size_t at = size_t(py) * frameWidth + px;
                const float tolerance = test.transparency == 0 && test.blend == 0 ? 0 : 0.004f;
                EXPECT_TRUE(closeTo(copied[at], expected, tolerance))
                    << what << " at " << px << "," << py << ": " << describe(copied[at]) << " expected "
                    << describe(expected);
                // The turned frame is resampled, so it is compared with the copy within a
                // tolerance rather than exactly.
                EXPECT_TRUE(closeTo(turned[at], copied[at], 0.004f))
                    << what << " turned at " << px << "," << py << ": " << describe(turned[at]) << " copied "
                    << describe(copied[at]);
            }
        }
        // Every case keeps the whole 8 x 6 picture inside the frame, so all 48 of its pixels must
        // be found.
        EXPECT_EQ(covered, static_cast<int>(width * height)) << what;
    }
}

// isPixelExact must refuse each of these on its own: a half-pixel view shift, a 90 degree turn,
// zoom 2, and a depth of 10.
TEST_F(OutputDrawTest, SimpleOutputTransformsWhenAnythingWouldResample)
{
    struct Case {
        float viewX, rotation, z;
        double zoom;
    };
    const Case cases[] = {{0.5f, 0, 0, 100}, {0, 90, 0, 100}, {0, 0, 0, 200}, {0, 0, 10, 100}};
    for (const Case& test : cases) {
        Effect::OutputView view;
        view.x = test.viewX;
        view.rz = test.rotation;
        view.z = test.z;
        EXPECT_FALSE(Effect::SimpleOutput::isPixelExact(view, test.zoom / 100));
    }

    // A quarter turn through the transformed draw: the 4 x 4 picture's texel (u, v) lands where
    // (3 - v, u) would, exactly, since pixel centres meet texel centres.
    const std::vector<Pixel> picture = distinctPicture(4, 4);
    place<Effect::SimpleOutput>(4, 4, picture);
    Render::RenderContext drawn = context();
    drawn.view.rz = 90;
    const std::vector<Pixel> pixels = render(drawn);
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 4; ++u) {
            // Texel (0, 0) is expected at (frameWidth / 2 + 1, frameHeight / 2 - 2) and texel (3,
            // 3) at (frameWidth / 2 - 2, frameHeight / 2 + 1).
            const int px = static_cast<int>(frameWidth / 2) - 2 + (3 - v);
            const int py = static_cast<int>(frameHeight / 2) - 2 + u;
            EXPECT_TRUE(closeTo(pixels[py * frameWidth + px], picture[v * 4 + u], 0.002f))
                << "texel " << u << "," << v << ": " << describe(pixels[py * frameWidth + px]);
        }
    }
}

// 透明度 100 gives alpha 0, and every frame pixel must equal the backdrop exactly, not just closely.
TEST_F(OutputDrawTest, AnObjectWithoutAlphaLeavesTheFrameAlone)
{
    auto& output = place<Effect::VideoOutput>(4, 4, std::vector<Pixel>(16, {1, 1, 1, 1}));
    number(output, L"透明度").setValue(100, 0);
    for (const Pixel& p : render()) {
        ASSERT_EQ(p, backdrop);
    }
}

// Red at Z 0 and green at Z -100 are drawn in both orders, and green must show at the centre each
// time. So the object at the more negative Z is the nearer one, and depth decides rather than draw
// order.
TEST_F(OutputDrawTest, UnderACameraTheNearerOpaqueObjectWinsInEitherOrder)
{
    const Pixel red = {1, 0, 0, 1};
    const Pixel green = {0, 1, 0, 1};
    // A camera object holding one StraightCamera sized to the frame; each draw's view points at
    // it.
    auto camera = std::make_shared<Edit::Object>();
    camera->effects.push_back(
        std::make_shared<StraightCamera>(static_cast<float>(frameWidth), static_cast<float>(frameHeight)));
    struct Draw {
        Pixel colour;
        double z;
    };
    const std::vector<Draw> orders[] = {{{red, 0}, {green, -100}}, {{green, -100}, {red, 0}}};
    for (const auto& order : orders) {
        // Fresh depth and layer buffers for each order.
        frame.release();
        frame.createTexture2D(frameWidth, frameHeight);
        service().context->clearRenderTarget(frame.createRenderTargetView(), backdrop.data());
        for (const Draw& draw : order) {
            auto& output = place<Effect::VideoOutput>(4, 4, std::vector<Pixel>(16, draw.colour));
            number(output, L"Z").setValue(draw.z, 0);
            Render::RenderContext drawn = context();
            drawn.view.cameraControl = camera;
            // The device context stays locked while the placed object's first effect supplies its
            // video and the context outputs it.
            const auto lock = service().context->lock();
            drawn.outputVideo(object->effects[0]->inputVideo(drawn));
        }
        // Pixels are read from the frame itself, because the draws went straight into it rather
        // than through render.
        const std::vector<Pixel> pixels = readHalfPixels(service(), frame.createRenderTargetView());
        const Pixel& centre = pixels[(frameHeight / 2) * frameWidth + frameWidth / 2];
        EXPECT_TRUE(closeTo(centre, green, 0.002f))
            << "first " << describe(order[0].colour) << ": " << describe(centre);
        EXPECT_TRUE(closeTo(pixels[0], backdrop, 0.001f));
    }
}

} // namespace
