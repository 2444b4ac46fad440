/*
 * Checks the built-in clip filters against CPU references. The line and fan clips are compared
 * with ClipReference, and the mask filter with its own selector's figure, read back and sampled
 * bilinearly. The rectangular clip is checked by an exact crop and its centre offset. Each filter
 * shares the registry prototype's resources, and its items are set by name through findItem. The
 * picture is uploaded as a half buffer, filterVideo runs under the context lock, and the result is
 * read back.
 */
#include "effect/builtin/ClipFilters.h"

#include "effect/BlurReference.h"
#include "effect/ClipReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "render/context/ResourceCache.h"
#include "support/Direct2DFixture.h"
#include "support/PixelTable.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;
using namespace ClipReference;

namespace {

// Bilinear sampling with a transparent border, as the mask sampler reads, at texture coordinates.
Pixel sampleBorder(const Image& image, double u, double v)
{
    // Turns texture coordinates into texel positions with centres at +0.5; u = 0.5 on a width of
    // 14 gives x = 6.5, halfway between texels 6 and 7.
    const double x = u * image.width - 0.5, y = v * image.height - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    Pixel out{};
    for (size_t k = 0; k < 4; ++k) {
        // Blends the four neighbours with weights (1 - fx, fx) across and (1 - fy, fy) down.
        out[k] = float((image.at(x0, y0)[k] * (1 - fx) + image.at(x0 + 1, y0)[k] * fx) * (1 - fy) +
                       (image.at(x0, y0 + 1)[k] * (1 - fx) + image.at(x0 + 1, y0 + 1)[k] * fx) * fy);
    }
    return out;
}

double luma(const Pixel& p)
{
    // Uses the standard Rec. 601 weights on premultiplied colour, so half-transparent white gives
    // 0.5.
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// The mask filter with a mask image already drawn at its size on the object, rotated and placed.
Image maskReference(const Image& picture, const Image& mask, double maskWidth, double maskHeight, double x, double y,
                    double rotation, bool invert)
{
    // Moves the point to the mask's centre, rotates it into the mask's frame and divides by the
    // mask size. This gives texture coordinates with 0.5 at the centre; at rotation 0, qx = x +
    // maskWidth / 2 gives u = 1.
    const double c = std::cos(rotation * degree), s = std::sin(rotation * degree);
    return masked(picture, [&](double qx, double qy) {
        qx -= x;
        qy -= y;
        const double u = (qx * c + qy * s) / maskWidth + 0.5;
        const double v = (qy * c - qx * s) / maskHeight + 0.5;
        const double a = luma(sampleBorder(mask, u, v));
        return invert ? 1 - a : a;
    });
}

// Throws when the name is absent, so a renamed item fails the test instead of leaving a setting
// unchanged.
Effect::EffectItem& findItem(Effect::EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return *item;
        }
    }
    throw std::out_of_range("no item");
}

void setClipNumber(Effect::EffectBase& effect, const std::wstring& name, double value)
{
    // The reference dynamic_cast throws std::bad_cast if the item is not a number; the value is
    // set as a single-value track.
    EffectTest::setTrack(dynamic_cast<Effect::EffectItemNumber&>(findItem(effect, name)), L"移動無し", {value});
}

void setCheck(Effect::EffectBase& effect, const std::wstring& name, bool value)
{
    dynamic_cast<Effect::EffectItemCheck&>(findItem(effect, name)).value = value;
}

// The registry's prototypes carry the shaders; the mask's blur reaches "ぼかし" through it.
class ClipTest : public Direct2DTest {
protected:
    // Without the prototype's shared resources, the new filter would have no shaders to draw with.
    template <class T> std::shared_ptr<T> make()
    {
        auto effect = std::make_shared<T>();
        effect->shareResource(registry.getDefaultEffect<T>(T::effectName));
        return effect;
    }

    static std::unique_ptr<Media::ResourceBuffer> upload(const Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }

    // Returns an empty Image when filterVideo gives no result; the clipping test reads that as
    // width 0.
    Image run(Effect::EffectBase& effect, const Image& picture)
    {
        const auto lock = service().context->lock();
        auto result = effect.filterVideo(context, upload(picture));
        if (!result) {
            return {};
        }
        return BlurReference::read(service(), *result);
    }

    System::IniFile mainStore;
    System::IniFile effectConf;
    Effect::EffectService registry{mainStore, effectConf};
    // Installs registry as the singleton for the fixture's lifetime, so effects that look it up
    // find this instance.
    System::Singleton<Effect::EffectService>::Scoped installedRegistry{registry};
    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
};

TEST_F(ClipTest, LineClipsCutAlongTheLineOrKeepOrCutABand)
{
    struct Case {
        double angle;
        int width;
        double cx, cy;
        int blur;
    };
    // A width of 0 gives a single edge, a positive width a kept band and a negative width a cut
    // band, as lineReference reads them. The centre of 500 puts the line far outside the picture.
    const Case cases[] = {
        {0, 0, 0, 0, 0},   {0, 0, 0, 0, 1},    {30, 0, 2.5, -1, 0}, {-135, 0, 0, 3, 4},
        {0, 100, 0, 0, 0}, {0, -100, 0, 0, 0}, {60, 8, 1, 0, 0},    {60, -8, 1, 0, 2},
        {90, 1, 0, 0, 0},  {-20, -3, 0, 0, 1}, {0, 0, 500, 0, 0},   {200, 6, -3, 2, 3},
    };
    const Image picture = BlurReference::testPicture(24, 16);
    auto filter = make<Effect::LineClipFilter>();
    for (const Case& test : cases) {
        const std::string what = "angle " + std::to_string(test.angle) + " width " + std::to_string(test.width) +
                                 " centre " + std::to_string(test.cx) + "," + std::to_string(test.cy) + " blur " +
                                 std::to_string(test.blur);
        setClipNumber(*filter, L"角度", test.angle);
        setClipNumber(*filter, L"幅", test.width);
        setClipNumber(*filter, L"中心X", test.cx);
        setClipNumber(*filter, L"中心Y", test.cy);
        setClipNumber(*filter, L"ぼかし", test.blur);
        expectImage(run(*filter, picture), lineReference(picture, test.angle, test.width, test.cx, test.cy, test.blur),
                    0.002f, what);
    }

    // Without blur the straight cut is exact: the upper half stays whole, the lower half goes.
    setClipNumber(*filter, L"角度", 0);
    setClipNumber(*filter, L"幅", 0);
    setClipNumber(*filter, L"中心X", 0);
    setClipNumber(*filter, L"中心Y", 0);
    setClipNumber(*filter, L"ぼかし", 0);
    const Image cut = run(*filter, picture);
    for (int y = 0; y < 16; ++y) {
        // At angle 0, d = -qy, and the smoothed value is smooth(d + 0.5). Row 7 has qy = -0.5,
        // which gives 1 and keeps the row; row 8 has qy = 0.5, which gives 0 and cuts it.
        const Pixel expected = y < 8 ? picture.at(5, y) : Pixel{0, 0, 0, 0};
        EXPECT_NEAR(cut.at(5, y)[3], expected[3], 0.002f) << "row " << y;
    }
    // A band of 100 covers the whole 24 x 16 picture; the cut band of 100 leaves nothing.
    setClipNumber(*filter, L"幅", 100);
    // No pixel is farther than about 14.5 from the centre, so smooth(50 - |d|) is 1 everywhere.
    expectImage(run(*filter, picture), picture, 0.002f, "band 100");
    setClipNumber(*filter, L"幅", -100);
    // With a width of -100, smooth(|d| - 50) is 0 everywhere.
    expectImage(run(*filter, picture), masked(picture, [](double, double) { return 0.0; }), 0.002f, "cut band 100");
}

TEST_F(ClipTest, FanClipsCutTheSectorAndSwitchShadersAtHalfATurn)
{
    struct Case {
        double base, range, cx, cy;
        int blur;
        bool centred;
    };
    // Ranges of 179.99 and 180 sit on either side of the reference's branch at 180. Negative
    // ranges, 400 and 360 test the turn limits, and a base of -725 tests wrapping.
    const Case cases[] = {
        {0, 0, 0, 0, 1, false},      {0, 90, 0, 0, 0, false},       {30, 90, 1.5, -2, 1, false},
        {0, 179.99, 0, 0, 0, false}, {0, 180, 0, 0, 0, false},      {45, 180, 0, 0, 3, false},
        {0, 270, -2, 1, 2, false},   {10, 360, 0, 0, 1, false},     {0, 400, 0, 0, 1, false},
        {0, -90, 0, 0, 1, false},    {0, -360, 0, 0, 1, false},     {30, 120, 0, 0, 1, true},
        {30, -120, 2, 0, 1, true},   {-725, 359.5, 0, 0, 0, false},
    };
    const Image picture = BlurReference::testPicture(20, 14);
    auto filter = make<Effect::AngleClipFilter>();
    const auto set = [&](double base, double range, double cx, double cy, int blur, bool centred) {
        setClipNumber(*filter, L"基準角", base);
        setClipNumber(*filter, L"範囲角", range);
        setClipNumber(*filter, L"中心X", cx);
        setClipNumber(*filter, L"中心Y", cy);
        setClipNumber(*filter, L"ぼかし", blur);
        setCheck(*filter, L"基準角を中央にする", centred);
    };
    for (const Case& test : cases) {
        const std::string what = "base " + std::to_string(test.base) + " range " + std::to_string(test.range) +
                                 " centre " + std::to_string(test.cx) + "," + std::to_string(test.cy) + " blur " +
                                 std::to_string(test.blur) + (test.centred ? " centred" : "");
        set(test.base, test.range, test.cx, test.cy, test.blur, test.centred);
        expectImage(run(*filter, picture),
                    fanReference(picture, test.base, test.range, test.cx, test.cy, test.blur, test.centred), 0.002f,
                    what);
    }

    // Range 0 keeps the picture, 360 clears it, and -90 is the quarter before the base angle.
    set(0, 0, 0, 0, 1, false);
    // The reference returns the picture untouched when the range is 0 or less.
    expectImage(run(*filter, picture), picture, 0.002f, "range 0");
    set(0, 360, 0, 0, 1, false);
    expectImage(run(*filter, picture), masked(picture, [](double, double) { return 0.0; }), 0.002f, "range 360");
    set(0, -90, 0, 0, 1, false);
    const Image backwards = run(*filter, picture);
    set(-90, 90, 0, 0, 1, false);
    // A negative range is moved onto its start: base 0 with range -90 equals base -90 with range
    // 90.
    expectImage(backwards, run(*filter, picture), 0.002f, "range -90");
    // Centred on the base angle: 120 degrees around 30 is 60 degrees on from -30.
    set(30, 120, 0, 0, 1, true);
    const Image centred = run(*filter, picture);
    set(-30, 120, 0, 0, 1, false);
    // Centring subtracts half the range: 30 - 120 / 2 = -30.
    expectImage(centred, run(*filter, picture), 0.002f, "centred");
}

TEST_F(ClipTest, MasksLetTheLuminanceOfTheirPictureThrough)
{
    const Image picture = BlurReference::testPicture(16, 12);
    auto filter = make<Effect::MaskFilter>();
    auto& source = dynamic_cast<Effect::EffectItemMaskSelect&>(findItem(*filter, L"マスクの種類"));
    // The reference below samples the figure the filter draws, so this test depends on the default
    // figure being 1.
    ASSERT_EQ(source.figure, 1); // "円"

    // The figure as the filter draws it, read back, sampled on the CPU.
    struct Case {
        double size, aspect, x, y, rotation;
        bool invert;
    };
    const Case cases[] = {
        {10, 0, 0, 0, 0, false},   {10, 0, 0, 0, 0, true},    {12, 50, 1.5, -1, 0, false},
        {8, -40, 0, 2, 30, false}, {20, 0, -3, 0, -60, true},
    };
    for (const Case& test : cases) {
        const std::string what = "size " + std::to_string(test.size) + " aspect " + std::to_string(test.aspect) +
                                 " at " + std::to_string(test.x) + "," + std::to_string(test.y) + " rotation " +
                                 std::to_string(test.rotation) + (test.invert ? " inverted" : "");
        setClipNumber(*filter, L"サイズ", test.size);
        setClipNumber(*filter, L"縦横比", test.aspect);
        setClipNumber(*filter, L"X", test.x);
        setClipNumber(*filter, L"Y", test.y);
        setClipNumber(*filter, L"回転", test.rotation);
        setCheck(*filter, L"マスクの反転", test.invert);
        Image circle;
        {
            const auto lock = service().context->lock();
            // The selector draws the figure at size x size, so the reference uses the same pixels
            // the filter uses.
            const auto drawn = source.getMaskImage(context, uint32_t(test.size), uint32_t(test.size));
            ASSERT_NE(drawn, nullptr) << what;
            circle = BlurReference::read(service(), *drawn);
        }
        const double f = test.aspect / 100;
        // A positive aspect narrows the width and a negative one shortens the height: size 12 with
        // aspect 50 gives 6 x 12, and size 8 with aspect -40 gives 8 x 4.8.
        const double w = test.size * (f > 0 ? 1 - f : 1), h = test.size * (f < 0 ? 1 + f : 1);
        expectImage(run(*filter, picture),
                    maskReference(picture, circle, w, h, test.x, test.y, test.rotation, test.invert), 0.004f, what);
    }
}

TEST_F(ClipTest, AColouredMaskFittedToTheObjectGivesItsLuminanceAsAlpha)
{
    const Image picture = BlurReference::testPicture(6, 4);
    Image colours{6, 4, {}};
    for (int i = 0; i < 24; ++i) {
        const float a = (i % 3 + 1) / 3.0f;
        // Alpha cycles through 1/3, 2/3 and 1, and the colour is multiplied by it, so the mask
        // pixels are premultiplied.
        colours.pixels.push_back({a * float(i % 5) / 4, a * float(i % 7) / 6, a * float(i % 2), a});
    }
    Render::ResourceCache buffers(1 << 20);
    buffers.putBuffer("色", upload(colours), 1024);
    // The buffer stored under "色" becomes reachable through the context, and the mask path below
    // refers to it.
    context.resourceCache = &buffers;
    auto filter = make<Effect::MaskFilter>();
    dynamic_cast<Effect::EffectItemMaskSelect&>(findItem(*filter, L"マスクの種類")).setFilePath(L"*色");
    setCheck(*filter, L"元のサイズに合わせる", true);
    // The fitted mask ignores the aspect that would otherwise empty the object.
    setClipNumber(*filter, L"縦横比", 100);
    Image expected = picture;
    // The fitted mask is 6 x 4 like the picture, so pixel i is scaled by the luma of mask pixel i.
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        for (float& channel : expected.pixels[i]) {
            channel *= float(luma(colours.pixels[i]));
        }
    }
    expectImage(run(*filter, picture), expected, 0.003f, "luma");
}

TEST_F(ClipTest, ASizeOfZeroOrAFlatAspectEmptiesTheObjectUnlessInverted)
{
    const Image picture = BlurReference::testPicture(8, 6);
    const Image empty = masked(picture, [](double, double) { return 0.0; });
    auto filter = make<Effect::MaskFilter>();
    struct Case {
        double size, aspect;
        bool invert;
        bool kept;
    };
    // A size of 0.4 is also expected to empty the object. Aspects of 100 and -100 reduce the width
    // or the height to 0. Inverting an empty mask gives 1 everywhere, so the object is kept whole.
    const Case cases[] = {
        {0, 0, false, false},    {0, 0, true, true},     {0.4, 0, false, false},
        {50, 100, false, false}, {50, -100, true, true},
    };
    for (const Case& test : cases) {
        setClipNumber(*filter, L"サイズ", test.size);
        setClipNumber(*filter, L"縦横比", test.aspect);
        setCheck(*filter, L"マスクの反転", test.invert);
        expectImage(run(*filter, picture), test.kept ? picture : empty, 0.002f,
                    "size " + std::to_string(test.size) + " aspect " + std::to_string(test.aspect));
    }
}

TEST_F(ClipTest, ABlurredMaskGrowsByTheBlurOnEachSide)
{
    const Image picture = BlurReference::testPicture(20, 20);
    auto filter = make<Effect::MaskFilter>();
    dynamic_cast<Effect::EffectItemMaskSelect&>(findItem(*filter, L"マスクの種類")).figure = 2; // "四角形"
    setClipNumber(*filter, L"サイズ", 8);
    // A filled square of 8 blurred by 3 spreads over 14 pixels; the CPU blur is independent of the passes.
    const Image square{8, 8, std::vector<Pixel>(64, Pixel{1, 1, 1, 1})};
    // A blur of 3 adds 3 pixels on each side, so 8 + 2 * 3 = 14.
    const Image blurred = BlurReference::blur(square, 3, 0, 0);
    ASSERT_EQ(blurred.width, 14);
    for (const bool invert : {false, true}) {
        setClipNumber(*filter, L"ぼかし", 3);
        setCheck(*filter, L"マスクの反転", invert);
        expectImage(run(*filter, picture), maskReference(picture, blurred, 14, 14, 0, 0, 0, invert), 0.004f,
                    invert ? "blurred, inverted" : "blurred");
    }
}

// A mask far larger than the object is drawn and blurred only where the object reads it; the
// pixels are those of the whole mask, read back and blurred on the CPU.
TEST_F(ClipTest, AMaskLargerThanTheObjectGivesThePixelsOfTheWholeMask)
{
    const Image picture = BlurReference::testPicture(16, 12);
    auto filter = make<Effect::MaskFilter>();
    auto& source = dynamic_cast<Effect::EffectItemMaskSelect&>(findItem(*filter, L"マスクの種類"));
    struct Case {
        double size, aspect, x, y, rotation, blur;
        bool invert;
    };
    const Case cases[] = {
        // The circle's edge crosses the object; then blurred and turned; squeezed; far away.
        {60, 0, 24, -20, 0, 0, false},  {60, 0, -26, 18, 30, 3, false}, {72, 40, 15, 25, -50, 5, true},
        {60, -30, 0, 30, 90, 0, false}, {60, 0, 300, 0, 0, 2, false},   {60, 0, 300, 0, 0, 2, true},
    };
    for (const Case& test : cases) {
        const std::string what = "size " + std::to_string(test.size) + " aspect " + std::to_string(test.aspect) +
                                 " at " + std::to_string(test.x) + "," + std::to_string(test.y) + " rotation " +
                                 std::to_string(test.rotation) + " blur " + std::to_string(test.blur) +
                                 (test.invert ? " inverted" : "");
        setClipNumber(*filter, L"サイズ", test.size);
        setClipNumber(*filter, L"縦横比", test.aspect);
        setClipNumber(*filter, L"X", test.x);
        setClipNumber(*filter, L"Y", test.y);
        setClipNumber(*filter, L"回転", test.rotation);
        setClipNumber(*filter, L"ぼかし", test.blur);
        setCheck(*filter, L"マスクの反転", test.invert);
        Image circle;
        {
            const auto lock = service().context->lock();
            const auto drawn = source.getMaskImage(context, uint32_t(test.size), uint32_t(test.size));
            ASSERT_NE(drawn, nullptr) << what;
            circle = BlurReference::read(service(), *drawn);
        }
        // The whole read-back circle is blurred on the CPU, so the reference includes mask pixels
        // outside the object.
        const Image mask = test.blur > 0 ? BlurReference::blur(circle, int(test.blur), 0, 0) : circle;
        const double f = test.aspect / 100;
        // The size comes from the blurred mask, so the growth from the blur is included before the
        // aspect is applied.
        const double w = mask.width * (f > 0 ? 1 - f : 1), h = mask.height * (f < 0 ? 1 + f : 1);
        expectImage(run(*filter, picture),
                    maskReference(picture, mask, w, h, test.x, test.y, test.rotation, test.invert), 0.004f, what);
    }
}

TEST_F(ClipTest, ClippingCutsTheSidesAndMovesTheCentreOffset)
{
    const Image picture = BlurReference::testPicture(10, 8);
    auto filter = make<Effect::ClipFilter>();
    struct Case {
        double top, bottom, left, right;
        bool recentre;
    };
    // Fractional cuts are rounded: 1.6, 0.4, 2.7 and 1.4 become 2, 0, 3 and 1. A bottom of 8, left
    // and right of 5 each, or 4000 leave no image.
    const Case cases[] = {
        {0, 0, 0, 0, false}, {1, 0, 0, 0, false}, {0, 2, 3, 0, false}, {1.6, 0.4, 2.7, 1.4, false},
        {2, 1, 4, 0, true},  {0, 8, 0, 0, false}, {0, 0, 5, 5, false}, {0, 0, 4000, 0, false},
    };
    for (const Case& test : cases) {
        const std::string what = "top " + std::to_string(test.top) + " bottom " + std::to_string(test.bottom) +
                                 " left " + std::to_string(test.left) + " right " + std::to_string(test.right);
        setClipNumber(*filter, L"上", test.top);
        setClipNumber(*filter, L"下", test.bottom);
        setClipNumber(*filter, L"左", test.left);
        setClipNumber(*filter, L"右", test.right);
        setCheck(*filter, L"中心の位置を変更", test.recentre);
        // Resets the view so the previous case's offset does not carry over into this check.
        context.view = {};
        const int t = int(std::lround(test.top)), b = int(std::lround(test.bottom));
        const int l = int(std::lround(test.left)), r = int(std::lround(test.right));
        const Image got = run(*filter, picture);
        const int width = 10 - l - r, height = 8 - t - b;
        if (width <= 0 || height <= 0) {
            EXPECT_EQ(got.width, 0) << what << ": no image";
            continue;
        }
        Image expected{width, height, {}};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                expected.pixels.push_back(picture.at(x + l, y + t));
            }
        }
        // Cropping copies pixels unchanged, so the tolerance is 0.
        expectImage(got, expected, 0, what);
        // The offset is half the difference of the opposite cuts: left 3 and right 1 give cx = -1.
        // Recentring leaves it at 0.
        EXPECT_FLOAT_EQ(context.view.cx, test.recentre ? 0 : -(l - r) * 0.5f) << what;
        EXPECT_FLOAT_EQ(context.view.cy, test.recentre ? 0 : -(t - b) * 0.5f) << what;
    }
}

} // namespace
