/*
 * Tests the drop shadow filter against a CPU reference in both of its modes: shadow composited
 * under the picture on a grown canvas, or the picture returned as it was while the shadow goes to
 * the object's output effect. over, shadowOf and dropShadow build the expected images from the
 * float test picture, and RecordingOutput keeps what the filter hands to output. Each case also
 * checks that the caller's view offset is back as it was, and that the view centre moves so the
 * object stays in place.
 */
#include "edit/Object.h"
#include "effect/FilterTestSupport.h"
#include "render/context/RenderContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

// Source-over on premultiplied pixels: with a source alpha of 0.4 and a destination channel of 1,
// the result is the source channel plus 0.6.
Pixel over(const Pixel& source, const Pixel& destination)
{
    Pixel out{};
    for (size_t k = 0; k < 4; ++k) {
        out[k] = source[k] + destination[k] * (1 - source[3]);
    }
    return out;
}

// The silhouette in the colour times the density, box-blurred by the spread (growing).
Image shadowOf(const Image& in, float density, Pixel colour, int spread)
{
    // Every channel, alpha included, becomes alpha * colour * density; the colour's alpha is 1, so
    // an opaque pixel at density 0.4 gets shadow alpha 0.4.
    Image shadow = in;
    for (Pixel& p : shadow.pixels) {
        const float a = p[3];
        for (size_t k = 0; k < 4; ++k) {
            p[k] = a * colour[k] * density;
        }
    }
    return spread > 0 ? BlurReference::blur(shadow, spread, 0, 0) : shadow;
}

// The shadow moved by (dx, dy) under the unmoved picture, on a canvas that holds both.
Image dropShadow(const Image& in, int dx, int dy, float density, Pixel colour, int spread)
{
    const Image shadow = shadowOf(in, density, colour, spread);
    // The shadow is already grown by the spread on each side; only the offset is added here, e.g.
    // dx = -40 with spread 2 gives 7 + 4 + 40 = 51 columns.
    Image out{shadow.width + std::abs(dx), shadow.height + std::abs(dy), {}};
    // Only a positive offset pushes the shadow right or down; a negative one leaves it at the left
    // or top edge.
    const int sx = std::max(dx, 0), sy = std::max(dy, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // The picture sits at sx - dx + spread: for dx = -40, spread 2, the shadow covers
            // columns 0..10 and the picture 42..48, so the unblurred shadow start (column 2) is
            // exactly dx from the picture.
            out.pixels.push_back(over(in.at(x - sx + dx - spread, y - sy + dy - spread), shadow.at(x - sx, y - sy)));
        }
    }
    return out;
}

// An output that keeps what it is handed and where it was to go.
class RecordingOutput : public Effect::EffectBase {
public:
    RecordingOutput() : EffectBase(L"記録", KindOutput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // The view is copied at call time because the filter restores the caller's view afterwards,
    // which the test checks.
    void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer*, ImagePtr image) override
    {
        x = context.view.x;
        y = context.view.y;
        received = std::move(image);
    }

    float x = 0;
    float y = 0;
    ImagePtr received;
};

class DropShadowTest : public RegisteredFilterTest {};

TEST_F(DropShadowTest, TheShadowGoesUnderTheObjectOrIsDrawnAsAnObjectOfItsOwn)
{
    struct Case {
        double x, y, density, spread;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {-40, 24, 40, 2, 0, 0, 0},
        {-40, 24, 100, 0, 255, 128, 0},
        {3.5, -2.4, 60, 1, 0, 0, 255},
        {0, 0, 0, 3, 0, 0, 0},
    };
    Image picture = BlurReference::testPicture(7, 5);
    // Index 8 of a 7-wide picture is pixel (1, 1); making it transparent puts a hole in the
    // silhouette that the shadow must reproduce.
    picture.pixels[8] = {0, 0, 0, 0};
    // The render context lock is held across every case and both modes.
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        for (const bool separate : {false, true}) {
            const std::string what = "shadow at " + std::to_string(c.x) + "," + std::to_string(c.y) + " spread " +
                                     std::to_string(c.spread) + (separate ? " separate" : "");
            auto effect = create(L"ドロップシャドウ");
            setNumber(*effect, L"X", c.x);
            setNumber(*effect, L"Y", c.y);
            setNumber(*effect, L"濃さ", c.density);
            setNumber(*effect, L"拡散", c.spread);
            setColor(*effect, L"影色", c.r, c.g, c.b);
            setCheck(*effect, L"影を別オブジェクトで描画", separate);
            auto object = EffectTest::makeObject(0, 10);
            auto output = std::make_shared<RecordingOutput>();
            // The recorder is placed last in the object's effect list, after another filter.
            object->effects = {create(L"ぼかし"), output};
            Render::RenderContext context = EffectTest::makeContext(object, 0);
            context.chain = std::make_shared<Render::RenderContext::ObjectChain>(1, object);
            // A non-zero view offset makes both the shift of the separate shadow and the restoring
            // of the view visible.
            context.view.x = 100;
            context.view.y = 50;
            auto result = effect->filterVideo(context, upload(picture));
            // lround rounds halves away from zero, so x = 3.5 becomes 4 and y = -2.4 becomes -2.
            const int dx = int(std::lround(c.x)), dy = int(std::lround(c.y)), spread = int(std::lround(c.spread));
            const Pixel colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
            // Density is a percentage: 40 becomes 0.4.
            const float density = float(c.density / 100);
            // The caller's view is back as it was.
            EXPECT_EQ(context.view.x, 100) << what;
            EXPECT_EQ(context.view.y, 50) << what;
            // In separate mode the result is the untouched picture, the recorder gets the
            // unshifted shadow placed at the view plus the rounded offset, and the centre stays at
            // 0.
            if (separate) {
                expectImage(read(*result), picture, 0.001f, what + " object");
                ASSERT_TRUE(output->received) << what;
                expectImage(read(*output->received), shadowOf(picture, density, colour, spread), 0.003f,
                            what + " shadow");
                EXPECT_EQ(output->x, 100 + dx) << what;
                EXPECT_EQ(output->y, 50 + dy) << what;
                EXPECT_EQ(context.view.cx, 0) << what;
                continue;
            }
            // Composited mode hands nothing to the output.
            EXPECT_FALSE(output->received) << what;
            expectImage(read(*result), dropShadow(picture, dx, dy, density, colour, spread), 0.003f, what);
            // The canvas grows toward the shadow; the centre moves so that the object stays put.
            EXPECT_EQ(int(result->width), 7 + std::abs(dx) + 2 * spread) << what;
            EXPECT_EQ(int(result->height), 5 + std::abs(dy) + 2 * spread) << what;
            // The canvas grows by |dx| on the shadow's side, so the centre moves by half of that
            // against the offset: dx = -40 gives cx = 20.
            EXPECT_FLOAT_EQ(context.view.cx, -float(dx) / 2) << what;
            EXPECT_FLOAT_EQ(context.view.cy, -float(dy) / 2) << what;
        }
    }
}

} // namespace
