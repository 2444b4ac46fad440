/*
 * Renders pictures through the border-blur filter on the Direct3D fixture and compares every pixel
 * with CPU references built here. With the alpha check off, edgeFade scales each pixel by a fade
 * from the picture's edges. With it on, outlineFade scales by a fade from the box-blurred alpha of
 * an opaque rectangle in a transparent margin. Each case sets the filter's range, aspect and check
 * items, and the case table gives the expected per-axis ranges h and v. One prototype creates the
 * common resources once, and each case's filter shares them while the context lock is held.
 */
#include "effect/builtin/BorderBlurFilter.h"

#include "effect/BlurReference.h"
#include "effect/EffectTestSupport.h"
#include "effect/item/EffectItemCheck.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using BlurReference::Image;

namespace {

// Clamped smoothstep: inputs below 0 give 0 and above 1 give 1, and t = 0.5 gives 0.25·2 = 0.5.
float smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The rectangle fade: each axis fades over its range from the nearer edge; range 0 keeps it.
Image edgeFade(const Image& in, int h, int v)
{
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            // Distance from the pixel centre to the nearer edge on each axis; on a 12-wide image
            // both x = 0 and x = 11 give 0.5.
            const float dx = std::min(x + 0.5f, in.width - x - 0.5f), dy = std::min(y + 0.5f, in.height - y - 0.5f);
            // A range of 0 sets that axis's fade to 0, so the axis does not fade at all. With h =
            // 3, x = 0 gives t = 1/6, smooth ≈ 0.074 and fx ≈ 0.926.
            const float fx = h > 0 ? 1 - smooth(dx / float(h)) : 0, fy = v > 0 ? 1 - smooth(dy / float(v)) : 0;
            // The two fades combine as a radial length, so corners, where both are large, fall to
            // 0, while an interior pixel with fx = fy = 0 keeps f = 1.
            const float f = std::max(0.0f, 1 - std::sqrt(fx * fx + fy * fy));
            for (float& c : out.pixels[size_t(y * in.width + x)]) {
                c *= f;
            }
        }
    }
    return out;
}

// The outline fade: alpha box-blurred by rows then columns, and 2·blurred·alpha - 1 kept.
Image outlineFade(const Image& in, int h, int v)
{
    const auto alphaAt = [](const std::vector<float>& a, int w, int hh, int x, int y) {
        // Taps outside the image read as transparent, so the blurred alpha drops towards the
        // borders.
        return x < 0 || y < 0 || x >= w || y >= hh ? 0.0f : a[size_t(y * w + x)];
    };
    std::vector<float> alpha, columns, rows;
    for (const Pixel& p : in.pixels) {
        alpha.push_back(p[3]);
    }
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float sum = 0;
            for (int i = -v; i <= v; ++i) {
                sum += alphaAt(alpha, in.width, in.height, x, y + i);
            }
            // Divides by the full window 2v + 1 even where taps fall outside, which matches the
            // zero padding.
            columns.push_back(sum / float(2 * v + 1));
        }
    }
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float sum = 0;
            for (int i = -h; i <= h; ++i) {
                sum += alphaAt(columns, in.width, in.height, x + i, y);
            }
            rows.push_back(sum / float(2 * h + 1));
        }
    }
    Image out = in;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        // A pixel keeps anything only where blurred alpha times its own alpha exceeds 0.5. With h
        // = v = 0, an opaque pixel gives 2·1·1 - 1 = 1 and keeps all of itself.
        const float f = std::clamp(2 * rows[i] * in.pixels[i][3] - 1, 0.0f, 1.0f);
        for (float& c : out.pixels[i]) {
            c *= f;
        }
    }
    return out;
}

class BorderBlurTest : public Direct3DTest {};

TEST_F(BorderBlurTest, EdgesAndOutlinesFadeOverTheRange)
{
    struct Case {
        double range, aspect;
        bool alpha;
        int h, v;
    };
    // h and v are the ranges expected after the aspect. By this table, aspect 50 turns range 4
    // into h 4, v 2, and -100 turns it into h 0, v 4.
    const Case cases[] = {
        {0, 0, false, 0, 0}, {3, 0, false, 3, 3}, {4, 50, false, 4, 2}, {4, -100, false, 0, 4},
        {0, 0, true, 0, 0},  {2, 0, true, 2, 2},  {3, -50, true, 1, 3},
    };
    // An opaque rectangle inside a transparent margin, for the outline.
    Image picture = BlurReference::testPicture(12, 10);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (x < 2 || y < 2 || x >= 10 || y >= 8) {
                picture.pixels[size_t(y * picture.width + x)] = {0, 0, 0, 0};
            } else {
                picture.pixels[size_t(y * picture.width + x)][3] = 1;
            }
        }
    }
    Effect::BorderBlurFilter prototype;
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            "range " + std::to_string(c.range) + " aspect " + std::to_string(c.aspect) + (c.alpha ? " alpha" : "");
        Effect::BorderBlurFilter effect;
        effect.shareResource(prototype);
        // In this test, items[0] takes the range, items[1] the aspect and items[2] the alpha
        // check.
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {c.range});
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[1]), L"移動無し", {c.aspect});
        static_cast<Effect::EffectItemCheck*>(effect.items[2])->value = c.alpha;
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect.filterVideo(context, makeHalfBuffer(12, 10, picture.pixels));
        // The filter keeps the picture's 12-texel width, so each index into got lines up with the
        // same index in the expected image.
        ASSERT_EQ(result->width, 12u) << what;
        const std::vector<Pixel> got = readHalfPixels(service(), result->createShaderResourceView());
        const Image expected = c.alpha ? outlineFade(picture, c.h, c.v) : edgeFade(picture, c.h, c.v);
        for (size_t i = 0; i < got.size(); ++i) {
            for (size_t k = 0; k < 4; ++k) {
                ASSERT_NEAR(got[i][k], expected.pixels[i][k], 0.003f)
                    << what << " pixel " << i % 12 << "," << i / 12 << " channel " << k;
            }
        }
        // For h = v = 2 at (2,2), the column blur gives 3/5 and the row blur gives (0 + 0 +
        // 0.6·3)/5 = 0.36, so f = 2·0.36 - 1 clamps to 0. At (6,5) both blurs stay 1.
        if (c.alpha && c.h == 2) {
            // The rectangle's corner keeps little of its alpha, its middle all of it.
            EXPECT_LT(got[2 * 12 + 2][3], 0.2f);
            EXPECT_NEAR(got[5 * 12 + 6][3], 1, 0.001f);
        }
    }
}

TEST_F(BorderBlurTest, OutlinesFadeOverRangesFromAFewTexelsToPastThePicture)
{
    // The alpha's running sums: rows longer than a run of the passes, ranges past the picture and
    // the item's largest range, narrowed on one axis by the aspect.
    struct Case {
        int width, height;
        double range, aspect;
        int h, v;
    };
    const Case cases[] = {
        {300, 9, 5, 0, 5, 5}, {60, 50, 20, 0, 20, 20}, {12, 10, 1000, 0, 1000, 1000}, {12, 10, 1000, -50, 500, 1000}};
    Effect::BorderBlurFilter prototype;
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.width) + " wide range " + std::to_string(c.range) + " aspect " + std::to_string(c.aspect);
        Image picture = BlurReference::testPicture(c.width, c.height);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                Pixel& p = picture.pixels[size_t(y * picture.width + x)];
                // Leaves a 2-texel transparent margin on every side, placed by each case's own
                // width and height.
                if (x < 2 || y < 2 || x >= c.width - 2 || y >= c.height - 2) {
                    p = {0, 0, 0, 0};
                } else {
                    p[3] = 1;
                }
            }
        }
        Effect::BorderBlurFilter effect;
        effect.shareResource(prototype);
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {c.range});
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[1]), L"移動無し", {c.aspect});
        static_cast<Effect::EffectItemCheck*>(effect.items[2])->value = true;
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result =
            effect.filterVideo(context, makeHalfBuffer(uint32_t(c.width), uint32_t(c.height), picture.pixels));
        BlurReference::expectImage(BlurReference::read(service(), *result), outlineFade(picture, c.h, c.v), 0.003f,
                                   what);
    }
}

} // namespace
