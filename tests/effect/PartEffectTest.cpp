/*
 * Checks the partial filter effect against a CPU model of it. The part object carries the effect
 * on layer 0, and a filter object on layer 1 replaces the frame with its own larger picture. run
 * sets the mask items, draws a gradient frame into a render target and lets controlVideo rework
 * that target. The result is read back and compared pixel by pixel with a mix of frame and
 * filtered picture, weighted by mask luminance. maskPicture reads the mask the effect draws,
 * blurred by the reference box blur when asked. maskAt resamples that mask bilinearly where each
 * frame pixel lands after offset, rotation and aspect.
 */
#include "effect/BlurReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "support/Direct2DFixture.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include "edit/Scene.h"
#include "effect/builtin/PartEffect.h"
#include "media/RenderBuffer.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using BlurReference::Image;

namespace {

// With a 16 x 10 frame, frameAt's divisors 15 and 9 make red and blue run from exactly 0 at the
// first pixel to 1 at the last.
constexpr int partWidth = 16;
constexpr int partHeight = 10;
// The filter's picture is larger than the frame: drawn centred, frame pixel p reads it at p + (2, 1).
constexpr int resultWidth = partWidth + 4;
constexpr int resultHeight = partHeight + 2;

Pixel frameAt(int x, int y)
{
    return {x / 15.0f, 0.2f, y / 9.0f, 1.0f};
}

Pixel filteredAt(int x, int y)
{
    // Green rises 0.025 per column and blue falls about 0.033 per row, so the (2, 1) offset shows
    // in two channels; at the far corner (19, 11) blue is still 0.5 - 11/30 ≈ 0.133.
    return {0.9f, 0.1f + x / 40.0f, 0.5f - y / 30.0f, 1.0f};
}

Image picture(int w, int h, Pixel (*at)(int, int))
{
    // Pixels are pushed in row-major order, so pixel (x, y) sits at index y * w + x.
    Image image{w, h, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.pixels.push_back(at(x, y));
        }
    }
    return image;
}

Pixel mix(const Pixel& a, const Pixel& b, float t)
{
    Pixel out;
    for (int c = 0; c < 4; ++c) {
        // Linear blend of every channel including alpha: t = 0 gives a, t = 1 gives b, t = 0.25
        // gives three parts a to one part b.
        out[c] = a[c] * (1 - t) + b[c] * t;
    }
    return out;
}

// The filter object below the partial filter: replaces the whole frame by its own picture.
class PictureFilter : public Effect::EffectBase {
public:
    // The fixture constructs this filter directly, so createInstance is never relied on here.
    PictureFilter() : EffectBase(L"test-picture-filter", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr filterVideo(Render::RenderContext&, ImagePtr image) override
    {
        // The test sees a picture only when the partial filter hands down exactly the 16 x 10
        // frame.
        if (!image || image->width != partWidth || image->height != partHeight) {
            return nullptr;
        }
        // The 20 x 12 result is larger than the frame, so the comparisons show whether the partial
        // filter centres it instead of placing it at the top-left.
        return makeHalfBuffer(resultWidth, resultHeight, picture(resultWidth, resultHeight, &filteredAt).pixels);
    }
};

// Defaults give an 8-pixel figure 1 at the frame centre with no rotation, aspect, blur or
// inversion.
struct Mask {
    int size = 8;
    // aspect is a percentage: maskAt narrows the width for positive values and the height for
    // negative ones, and ±100 collapses that side to zero.
    double x = 0, y = 0, rotation = 0, aspect = 0;
    int blur = 0;
    // The tests treat figure 0 as having no mask at all.
    int figure = 1;
    bool invert = false;
};

// Used as the assertion message, so a failure names the mask that caused it.
std::string describeMask(const Mask& m)
{
    return "figure " + std::to_string(m.figure) + " size " + std::to_string(m.size) + " at " + std::to_string(m.x) +
           "," + std::to_string(m.y) + " turned " + std::to_string(m.rotation) + " aspect " + std::to_string(m.aspect) +
           " blur " + std::to_string(m.blur) + (m.invert ? " inverted" : "");
}

void setNumber(Effect::EffectItemNumber& item, double value)
{
    // Writes value as a single-entry track under the mode named here, so the item reads that value
    // at the rendered frame.
    EffectTest::setTrack(item, L"移動無し", {value});
}

// Figures are drawn through Direct2D; the mask's blur reaches "ぼかし" through the registry.
class PartEffectTest : public Direct2DTest {
protected:
    // The effect comes from the registry because its blur is reached through it. The filter object
    // sits on the next layer so the partial filter has something to apply. updateLayerObjects runs
    // after both objects are added.
    PartEffectTest()
    {
        partObject = scene.addObject(0, 0, 10);
        // dynamic_pointer_cast yields null if the registry's effect under this name is not a
        // PartEffect.
        effect = std::dynamic_pointer_cast<Effect::PartEffect>(registry.createEffect(Effect::PartEffect::effectName));
        partObject->effects.push_back(effect);
        auto filterObject = scene.addObject(1, 0, 10);
        filterObject->effects.push_back(std::make_shared<PictureFilter>());
        scene.updateLayerObjects();
    }

    static std::unique_ptr<Media::ResourceBuffer> upload(const Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }

    // Every mask field is written on each call, so one run never inherits values from the previous
    // mask.
    void set(const Mask& m)
    {
        setNumber(effect->x, m.x);
        setNumber(effect->y, m.y);
        setNumber(effect->rotation, m.rotation);
        setNumber(effect->size, m.size);
        setNumber(effect->aspect, m.aspect);
        setNumber(effect->blur, m.blur);
        effect->source.figure = m.figure;
        effect->invert.value = m.invert;
    }

    Render::RenderContext context(Media::RenderBuffer& target)
    {
        // Frame 5 on the part object's layer. The scene and the target are attached so the effect
        // can reach the layers below and draw into the frame.
        Render::RenderContext c = EffectTest::makeContext(partObject, 5, 0);
        c.scene = &scene;
        c.view.target = &target;
        return c;
    }

    // The frame after the partial filter over the frame picture.
    Image run(const Mask& m)
    {
        set(m);
        // The device context stays locked through upload, draw, effect and readback.
        const auto lock = service().context->lock();
        Media::RenderBuffer target;
        target.createTexture2D(partWidth, partHeight);
        const auto source = upload(picture(partWidth, partHeight, &frameAt));
        // The gradient is copied into the target first, which holds the frame built so far when
        // the partial filter runs.
        resources().shaders.general(Resource::ShaderList::PlainCopy).draw(target, *source);
        Render::RenderContext c = context(target);
        // controlVideo reworks target in place; the readback below sees its result.
        effect->controlVideo(c);
        return {partWidth, partHeight, readHalfPixels(service(), target.createShaderResourceView())};
    }

    // The mask picture as the mask item draws it for the size, and grown by the blur.
    Image maskPicture(const Mask& m)
    {
        const auto lock = service().context->lock();
        Media::RenderBuffer target;
        target.createTexture2D(partWidth, partHeight);
        set(m);
        // The mask is requested at size x size, which maskAt's k = 1 relies on. set must run first
        // because the source reads the figure from the effect.
        const auto mask = effect->source.getMaskImage(context(target), m.size, m.size);
        Image image = BlurReference::read(service(), *mask);
        // The reference box blur enlarges the image by the blur radius, matching the larger mask
        // the effect blends with.
        return m.blur > 0 ? BlurReference::blur(image, m.blur, 0, 0) : image;
    }

    // Luminance of the mask sampled where frame pixel (px, py) lies in it.
    static float maskAt(const Image& mask, const Mask& m, double k, int px, int py)
    {
        // Footprint in frame pixels is texture size times k, with aspect shrinking one side:
        // aspect 40 on an 8-wide mask gives 8 · 0.6 = 4.8.
        double mw = mask.width * k, mh = mask.height * k;
        const double f = m.aspect / 100;
        if (f > 0) {
            mw *= 1 - f;
        } else if (f < 0) {
            mh *= 1 + f;
        }
        // Pixel centres are taken relative to the frame centre plus the mask offset, then rotated
        // back by the mask angle: with rotation 90, the point (1, 0) maps to (0, -1).
        const double a = m.rotation * std::numbers::pi / 180;
        const double qx = px + 0.5 - partWidth / 2.0 - m.x, qy = py + 0.5 - partHeight / 2.0 - m.y;
        const double tx = qx * std::cos(a) + qy * std::sin(a), ty = -qx * std::sin(a) + qy * std::cos(a);
        // Texel coordinates of the normalised sample, texel centres at i + 0.5.
        const double u = (tx / mw + 0.5) * mask.width - 0.5, v = (ty / mh + 0.5) * mask.height - 0.5;
        // Example: tx = 0 with mw = 8 on an 8-wide mask gives u = 3.5, so x0 = 3 and wx = 0.5, an
        // even blend of texels 3 and 4.
        const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
        const float wx = static_cast<float>(u - x0), wy = static_cast<float>(v - y0);
        const Pixel s = mix(mix(mask.at(x0, y0), mask.at(x0 + 1, y0), wx),
                            mix(mask.at(x0, y0 + 1), mask.at(x0 + 1, y0 + 1), wx), wy);
        // Rec. 601 luma weights turn the sampled colour into the blend factor.
        return 0.299f * s[0] + 0.587f * s[1] + 0.114f * s[2];
    }

    // ASSERT_NEAR stops at the first channel off by more than 0.02, enough slack for half-float
    // storage.
    static void expectFrame(const Image& got, const std::function<Pixel(int, int)>& want, const std::string& what)
    {
        for (int y = 0; y < partHeight; ++y) {
            for (int x = 0; x < partWidth; ++x) {
                const Pixel expected = want(x, y);
                for (int c = 0; c < 4; ++c) {
                    ASSERT_NEAR(got.at(x, y)[c], expected[c], 0.02f)
                        << what << " at " << x << "," << y << " channel " << c;
                }
            }
        }
    }

    // Members are built in declaration order: both stores exist before the registry that takes
    // them, and the registry exists before the scope that installs it.
    System::IniFile mainStore;
    System::IniFile effectConf;
    Effect::EffectService registry{mainStore, effectConf};
    System::Singleton<Effect::EffectService>::Scoped installedRegistry{registry};
    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> partObject;
    std::shared_ptr<Effect::PartEffect> effect;
};

const auto unchanged = [](int x, int y) { return frameAt(x, y); };
// The filter picture is read at (x + 2, y + 1), the offset of the 20 x 12 picture centred on the
// 16 x 10 frame.
const auto filtered = [](int x, int y) { return filteredAt(x + 2, y + 1); };

TEST_F(PartEffectTest, WithoutAMaskTheWholeFrameIsFilteredUnlessInverted)
{
    // With no mask the whole frame is filtered, and inverting leaves it untouched.
    expectFrame(run({.figure = 0}), filtered, "no mask");
    expectFrame(run({.figure = 0, .invert = true}), unchanged, "no mask, inverted");
}

TEST_F(PartEffectTest, AnEmptyMaskFiltersNothingUnlessInverted)
{
    // Size 0, or aspect ±100 (a zero width or height in maskAt), leaves no pixel covered.
    const Mask empty[] = {{.size = 0}, {.aspect = 100}, {.aspect = -100}};
    for (Mask m : empty) {
        expectFrame(run(m), unchanged, describeMask(m));
        // m is a copy, so setting invert leaves the array as it is.
        m.invert = true;
        expectFrame(run(m), filtered, describeMask(m));
    }
}

TEST_F(PartEffectTest, TheFilteredFrameShowsThroughThePlacedMask)
{
    const Mask masks[] = {
        {.size = 8},
        {.size = 8, .invert = true},
        {.size = 6, .x = 3, .y = -2},
        {.size = 10, .x = -2, .y = 1, .rotation = 30, .aspect = 40},
        {.size = 10, .rotation = -75, .aspect = -50, .invert = true},
        // A square placed off the centre and turned.
        {.size = 6, .x = 4, .rotation = 45, .figure = 2},
        // The blur grows the mask: k is taken before it.
        {.size = 6, .blur = 2},
        {.size = 6, .x = -3, .blur = 3, .invert = true},
    };
    for (const Mask& m : masks) {
        const Image mask = maskPicture(m);
        // The figure is drawn at size x size: k = 1, and the blur grows the mask past it.
        constexpr double k = 1;
        const Image got = run(m);
        expectFrame(
            got,
            [&](int x, int y) {
                const float l = maskAt(mask, m, k, x, y);
                // Luminance l weights toward the filtered picture; inversion swaps the two, so l
                // weights toward the untouched frame.
                return m.invert ? mix(filteredAt(x + 2, y + 1), frameAt(x, y), l)
                                : mix(frameAt(x, y), filteredAt(x + 2, y + 1), l);
            },
            describeMask(m));
        // The mask covers some pixels and leaves others.
        int touched = 0;
        for (int y = 0; y < partHeight; ++y) {
            for (int x = 0; x < partWidth; ++x) {
                // The count rules out a mask that misses the frame or covers it entirely, either
                // of which would let the blend check pass without testing placement.
                touched += maskAt(mask, m, k, x, y) > 0.01f;
            }
        }
        EXPECT_GT(touched, 0) << describeMask(m);
        EXPECT_LT(touched, partWidth * partHeight) << describeMask(m);
    }
}

TEST_F(PartEffectTest, TheBlurGrowsTheDrawnMask)
{
    const auto changed = [this](const Mask& m) {
        const Image got = run(m);
        int count = 0;
        for (int y = 0; y < partHeight; ++y) {
            for (int x = 0; x < partWidth; ++x) {
                // Red 0.9 of the filter picture differs from the frame's x/15 by at least 0.033 in
                // every column, so every pixel the mask reaches with enough weight is counted.
                count += std::abs(got.at(x, y)[0] - frameAt(x, y)[0]) > 0.01f;
            }
        }
        return count;
    };
    const int sharp = changed({.size = 4});
    EXPECT_GT(sharp, 0);
    // The blurred size-4 mask must change more pixels than the sharp one.
    EXPECT_GT(changed({.size = 4, .blur = 2}), sharp);
}

TEST_F(PartEffectTest, TheMaskIsPlacedInFrameSpace)
{
    const Render::RenderContext c = EffectTest::makeContext(partObject, 5, 0);
    Render::RenderContext moved = c;
    moved.view.x = 40;
    moved.view.cy = 7;
    moved.view.z = -3;
    // A moved view still yields an all-zero output view, so the effect adds no placement of its
    // own and its mask stays in frame coordinates.
    const Effect::OutputView view = effect->getOutputView(moved);
    EXPECT_EQ(view.x, 0);
    EXPECT_EQ(view.y, 0);
    EXPECT_EQ(view.z, 0);
    EXPECT_EQ(view.cx, 0);
    EXPECT_EQ(view.cy, 0);
    EXPECT_EQ(view.cz, 0);
    // The effect is a control effect aimed at video.
    EXPECT_EQ(effect->kind, Effect::EffectBase::KindControl);
    EXPECT_EQ(effect->target, Effect::EffectBase::TargetVideo);
}

} // namespace
