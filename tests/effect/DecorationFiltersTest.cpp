/*
 * Tests the 凸エッジ, 枠線 and 色ずれ filters by running each on the GPU and comparing the read-back image
 * with a CPU reference here: bevel, frame and colorShift. holedPicture gives the relief and the
 * frame an outline inside the picture. run builds a new object and a frame-0 context for every
 * call. A fake media cache fixture serves the frame's pattern tile.
 */
#include "effect/FilterTestSupport.h"
#include "effect/item/EffectItemFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

// The relief: alpha ahead minus alpha behind along (sin a, cos a), a = -angle, at truncated
// positions, added to the straight colour.
Image bevel(const Image& in, double width, double height, double angle)
{
    // Width is clamped to half the smaller side: width 100 on a 9×7 picture gives n = 3. A zero or
    // negative width returns the picture unchanged.
    const int n = std::min({int(std::lround(width)), in.width / 2, in.height / 2});
    if (n <= 0) {
        return in;
    }
    const float a = float(-angle * 0.017453292);
    // The step is (sin(−angle), cos(−angle)), so angle 0 steps towards larger y.
    const float sx = std::sin(a), sy = std::cos(a);
    // Each unit of alpha difference adds height/(2n): height 1 with n 2 adds 0.25.
    const float depth = float(height * 0.5 / n);
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const Pixel c = in.at(x, y);
            // Transparent pixels keep their value.
            if (c[3] < 0.001f) {
                continue;
            }
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float slope = 0;
            for (int i = 1; i <= n; ++i) {
                // int() truncates towards zero, so the sampled texel is the one under the shifted
                // pixel centre.
                slope += in.at(int(px + float(i) * sx), int(py + float(i) * sy))[3] -
                         in.at(int(px - float(i) * sx), int(py - float(i) * sy))[3];
            }
            Pixel& o = out.pixels[size_t(y * in.width + x)];
            for (size_t k = 0; k < 3; ++k) {
                // The slope is added to the straight colour, clamped to [0, 1] and multiplied back
                // by alpha.
                o[k] = std::clamp(c[k] / c[3] + slope * depth, 0.0f, 1.0f) * c[3];
            }
        }
    }
    return out;
}

// The frame: how far each pixel lies inside the rounded outer edge decides line, picture or
// nothing. Empty when the gaps leave no frame.
std::optional<Image> frame(const Image& in, int gapX, int gapY, int size, int roundness, const Pixel& colour,
                           const Image* pattern)
{
    const int w = in.width, h = in.height;
    // The output grows by gap plus size on each side, so negative gaps shrink it. An 8-pixel width
    // with gap −6 and size 1 gives 8 − 10 = −2, so no image is returned.
    const int W = w + 2 * (gapX + size), H = h + 2 * (gapY + size);
    if (W < 1 || H < 1) {
        return std::nullopt;
    }
    // Roundness is held to half of the smaller output side.
    const float radius = float(std::min({W / 2, H / 2, roundness}));
    const float distX = float(w + 1) / 2 + float(gapX + size), distY = float(h + 1) / 2 + float(gapY + size);
    const float len = float(size);
    Image out{W, H, {}};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // dx and dy measure how far the pixel centre lies inside the outer edge. With zero gap
            // and size, the edge pixel gets (w+1)/2 − (w/2 − 0.5) = 1, so e ≥ 1 everywhere and the
            // picture comes through whole.
            const float dx = distX - std::fabs(px - float(W) / 2), dy = distY - std::fabs(py - float(H) / 2);
            const float m = std::min(dx, dy);
            const float cx = dx - radius, cy = dy - radius;
            // Only inside a corner square is the distance to the rounded corner's circle used.
            const float e = cx < 0 && cy < 0 ? std::min(radius - std::sqrt(cx * cx + cy * cy), m) : m;
            // A pattern is tiled from the output's origin.
            const Pixel stroke = pattern ? pattern->at(x % pattern->width, y % pattern->height) : colour;
            Pixel o{0, 0, 0, 0};
            // Inside the line band the stroke fades in over the first pixel from the outer edge.
            if (e >= 0 && e < len) {
                for (size_t k = 0; k < 4; ++k) {
                    o[k] = stroke[k] * std::min(e, 1.0f);
                }
            } else if (e >= len) {
                const float t = std::min(e - len, 1.0f);
                // Shifts output coordinates back to picture coordinates by half the growth.
                const Pixel p = in.at(int(std::floor(px + float(w - W) / 2)), int(std::floor(py + float(h - H) / 2)));
                for (size_t k = 0; k < 4; ++k) {
                    o[k] = p[k] * t + stroke[k] * std::min(len, 1.0f) * (1 - t);
                }
            }
            out.pixels.push_back(o);
        }
    }
    return out;
}

// Bilinear at normalised coordinates, transparent past the edges.
Pixel sample(const Image& image, float u, float v)
{
    // Texel centres sit at half-integers, so u = 0.5/width lands exactly on the first texel.
    const float x = u * float(image.width) - 0.5f, y = v * float(image.height) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    Pixel out{};
    for (size_t k = 0; k < 4; ++k) {
        out[k] = (image.at(x0, y0)[k] * (1 - fx) + image.at(x0 + 1, y0)[k] * fx) * (1 - fy) +
                 (image.at(x0, y0 + 1)[k] * (1 - fx) + image.at(x0 + 1, y0 + 1)[k] * fx) * fy;
    }
    return out;
}

// The colour shift: two channels sampled a shift apart, mixed with the picture by strength.
Image colorShift(const Image& in, double distance, double angle, double strength, int type)
{
    const double radians = angle * 3.14159265358979323846 / 180;
    // At 90 degrees dx is −distance and dy is about 0, so only padX is non-zero.
    const double dx = -std::sin(radians) * distance, dy = std::cos(radians) * distance;
    // The 0.001 keeps a shift that is almost whole, or almost 0, from gaining an extra pixel of
    // padding.
    const int padX = int(std::ceil(std::fabs(dx) - 0.001)), padY = int(std::ceil(std::fabs(dy) - 0.001));
    const float w = float(in.width), h = float(in.height);
    const float sx = float(dx) / w, sy = float(dy) / h;
    float offsets[3][2] = {};
    // type % 3 picks the channel pair: 0 moves R forward and G back, 1 moves R and B, 2 moves G
    // and B. The third channel stays put.
    const int forward[3] = {0, 0, 1}, backward[3] = {1, 2, 2};
    offsets[forward[type % 3]][0] = sx;
    offsets[forward[type % 3]][1] = sy;
    offsets[backward[type % 3]][0] = -sx;
    offsets[backward[type % 3]][1] = -sy;
    const float alpha = float(strength / 100);
    Image out{in.width + 2 * padX, in.height + 2 * padY, {}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const float qx = float(x) + 0.5f - float(padX), qy = float(y) + 0.5f - float(padY);
            Pixel channel[3];
            for (int c = 0; c < 3; ++c) {
                channel[c] = sample(in, qx / w + offsets[c][0], qy / h + offsets[c][1]);
            }
            const float a = (channel[0][3] + channel[1][3] + channel[2][3]) / 3;
            Pixel shifted{channel[0][0], channel[1][1], channel[2][2], a};
            // Types 0 to 2 multiply the shifted colour by the mean alpha; types 3 to 5 keep the
            // sampled channels as they are.
            if (type / 3 == 0) {
                for (size_t k = 0; k < 3; ++k) {
                    shifted[k] *= a;
                }
            }
            // The unshifted pixel at the same place, read through at even in the padding.
            const Pixel o = in.at(int(std::floor(qx)), int(std::floor(qy)));
            Pixel p{};
            for (size_t k = 0; k < 4; ++k) {
                // Strength mixes linearly between the unshifted and the shifted pixel.
                p[k] = o[k] + (shifted[k] - o[k]) * alpha;
            }
            out.pixels.push_back(p);
        }
    }
    return out;
}

class DecorationFiltersTest : public RegisteredFilterTest {
protected:
    Effect::EffectBase::ImagePtr run(Effect::EffectBase& effect, const Image& picture)
    {
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        return effect.filterVideo(context, upload(picture));
    }

    // The cache fixture serves the pattern tile that the frame test reads.
    FakeMediaCaches caches;
};

// Some pixels transparent, so that the picture has an outline of its own.
Image holedPicture(int width, int height)
{
    Image picture = BlurReference::testPicture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The first column is made transparent, and so is a diagonal pattern of other pixels.
            if ((x + 2 * y) % 7 == 0 || x == 0) {
                picture.pixels[size_t(y * width + x)] = {0, 0, 0, 0};
            }
        }
    }
    return picture;
}

TEST_F(DecorationFiltersTest, TheReliefBrightensTheEdgesFacingTheAngle)
{
    struct Case {
        double width, height, angle;
    };
    // Widths past half the smaller side stop there.
    const Case cases[] = {{0, 1, 45}, {2, 1, 45}, {4, 1.5, 0}, {100, 3, -30}, {3, 0.5, 90}, {1, 2, 200}};
    const Image picture = holedPicture(9, 7);
    Image opaque{10, 8, {}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            opaque.pixels.push_back({0.5f, 0.25f, 0.75f, 1});
        }
    }
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "width " + std::to_string(c.width) + " height " + std::to_string(c.height) +
                                 " angle " + std::to_string(c.angle);
        for (const Image* image : std::initializer_list<const Image*>{&picture, &opaque}) {
            auto effect = create(L"凸エッジ");
            setNumber(*effect, L"幅", c.width);
            setNumber(*effect, L"高さ", c.height);
            setNumber(*effect, L"角度", c.angle);
            const Image got = read(*run(*effect, *image));
            expectImage(got, bevel(*image, c.width, c.height, c.angle), 0.003f, what);
            if (image == &opaque) {
                // Inside an opaque rectangle the alpha ahead and behind cancel: only pixels near
                // its edge change.
                const int n = std::min({int(c.width), 4});
                for (int y = n + 1; y < 8 - n - 1; ++y) {
                    for (int x = n + 1; x < 10 - n - 1; ++x) {
                        EXPECT_NEAR(got.at(x, y)[0], 0.5f, 0.002f) << what << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(DecorationFiltersTest, TheFrameSurroundsThePictureAtItsGap)
{
    struct Case {
        double x, y, size, roundness;
        const wchar_t* pattern;
        bool disappears;
    };
    // Zero gap, size and roundness return the picture; roundness past half the frame is held
    // there; gaps that eat the picture leave no object; a missing pattern draws the colour.
    const Case cases[] = {
        {0, 0, 0, 0, L"", false},       {2, 1, 3, 0, L"", false},           {0, 0, 4, 100, L"", false},
        {1, 2, 2, 3, L"", false},       {-1, 0, 1, 2, L"", false},          {-6, 0, 1, 0, L"", true},
        {0, -4, 0, 0, L"", true},       {1, 1, 2, 2, L"C:\\p.fake", false}, {1, 1, 2, 2, L"C:\\missing.fake", false},
        {2.4, 0.5, 1.5, 0, L"", false},
    };
    const Image picture = holedPicture(8, 7);
    // The served tile, read back, becomes the reference pattern. The missing path gets no tile, so
    // its reference draws the frame colour.
    const auto tile = caches.service.getVramCache().getResource(L"C:\\p.fake");
    ASSERT_TRUE(tile);
    const auto lock = service().context->lock();
    const Image pattern = read(*tile);
    for (const Case& c : cases) {
        const std::string what = "gap " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " +
                                 std::to_string(c.size) + " round " + std::to_string(c.roundness) +
                                 (c.pattern[0] ? " pattern" : "");
        auto effect = create(L"枠線");
        setNumber(*effect, L"X", c.x);
        setNumber(*effect, L"Y", c.y);
        setNumber(*effect, L"サイズ", c.size);
        setNumber(*effect, L"丸み", c.roundness);
        setColor(*effect, L"枠色", 0, 128, 255);
        item<Effect::EffectItemFile>(*effect, L"パターン画像").path = c.pattern;
        auto result = run(*effect, picture);
        const bool tiled = std::wstring(c.pattern) == L"C:\\p.fake";
        // The reference takes the settings rounded to whole pixels: gap 2.4 becomes 2, 0.5 becomes
        // 1 and size 1.5 becomes 2.
        const auto expected = frame(picture, int(std::lround(c.x)), int(std::lround(c.y)), int(std::lround(c.size)),
                                    int(std::lround(c.roundness)), {0, 128 / 255.0f, 1, 1}, tiled ? &pattern : nullptr);
        // A disappearing frame must give a null result, and the reference must give no image for
        // the same case.
        ASSERT_EQ(result == nullptr, c.disappears) << what;
        ASSERT_EQ(expected.has_value(), !c.disappears) << what;
        if (!expected) {
            continue;
        }
        expectImage(read(*result), *expected, 0.003f, what);
        // Zero gap and size must reproduce the picture itself.
        if (c.size == 0 && c.x == 0 && c.y == 0) {
            expectImage(read(*result), picture, 0.001f, what + " unchanged");
        }
    }
}

TEST_F(DecorationFiltersTest, ColourChannelsShiftApartAlongTheAngle)
{
    struct Case {
        double distance, angle, strength;
        int type;
    };
    // 5 pixels at 90 degrees pad 5 on the left and right only; 4.3 at 30 degrees samples
    // between texels.
    const Case cases[] = {{5, 90, 100, 0},  {5, 90, 100, 3}, {5, 90, 40, 1},   {4.3, 30, 100, 2},
                          {4.3, 30, 70, 5}, {0, 0, 100, 4},  {2, -135, 100, 1}};
    const Image picture = holedPicture(8, 6);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "shift " + std::to_string(c.distance) + " at " + std::to_string(c.angle) +
                                 " strength " + std::to_string(c.strength) + " type " + std::to_string(c.type);
        auto effect = create(L"色ずれ");
        setNumber(*effect, L"ずれ幅", c.distance);
        setNumber(*effect, L"角度", c.angle);
        setNumber(*effect, L"強さ", c.strength);
        setSelect(*effect, L"色ずれの種類", c.type);
        const Image got = read(*run(*effect, picture));
        // With a 5-pixel shift at 90 degrees, only the width grows, by 5 on each side: 8 + 10 =
        // 18.
        expectImage(got, colorShift(picture, c.distance, c.angle, c.strength, c.type), 0.01f, what);
        if (c.distance == 5 && c.angle == 90) {
            EXPECT_EQ(got.width, 18) << what;
            EXPECT_EQ(got.height, 6) << what;
        }
    }
    // A type past the list passes the picture through.
    auto effect = create(L"色ずれ");
    // Types run from 0 to 5, so 6 falls past the list.
    setSelect(*effect, L"色ずれの種類", 6);
    expectImage(read(*run(*effect, picture)), picture, 0.001f, "type 6");
}

} // namespace
