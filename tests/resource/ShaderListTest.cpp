/*
 * Renders each general shader of the shader list over small half-float textures on a live Direct3D
 * device and compares the read-back pixels with formulas computed on the CPU beside each case. The
 * fixture's run uploads the source pixels, sets the shared constant bytes and sampler 0 slot,
 * draws into a fresh target and reads it back. Most cases use the same four-pixel inputs row and
 * build the expected row with mapAll, which applies a per-pixel formula that may also use the
 * pixel index. All comparisons go through expectPixels, which allows a half-precision tolerance
 * per channel.
 */
#include "resource/ShaderList.h"

#include "media/GpuBuffers.h"
#include "media/RenderBuffer.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using List = Resource::ShaderList;

// 16 constant bytes from floats and ints in order.
struct Constants {
    // Zero-filled, so any slot a case leaves unset reaches the shader as zero.
    uint8_t bytes[16] = {};
    Constants() = default;
    // Copies four bytes per float from the start of the list, so a list may hold at most four
    // values to stay within the 16 bytes.
    Constants(std::initializer_list<float> floats) { std::memcpy(bytes, floats.begin(), floats.size() * 4); }
    // Same byte layout as the float constructor, so int and float constants share the same
    // four-byte slots; ints({0, 1, 0}) puts 1 in bytes 4 to 7.
    static Constants ints(std::initializer_list<int> values)
    {
        Constants c;
        std::memcpy(c.bytes, values.begin(), values.size() * 4);
        return c;
    }
    // Overwrites one four-byte slot at a byte offset and returns itself so it can chain after
    // ints, as the offset alpha multiply case does with at(0, 0.5f).
    Constants& at(size_t offset, float value)
    {
        std::memcpy(bytes + offset, &value, 4);
        return *this;
    }
};

// Straight and premultiplied, empty, out of range.
const std::vector<Pixel> inputs = {
    {0.5f, 0.25f, 0, 0.5f},
    {0.2f, 0.4f, 0.6f, 1},
    {0, 0, 0, 0},
    {1.5f, -0.25f, 0.3f, 0.8f},
};

// The size is checked with ASSERT, which returns early, so the loop never indexes past a shorter
// result; each channel then gets its own tolerance, and a failure names the case, pixel and
// channel.
void expectPixels(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected, const std::string& name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual[i][c], expected[i][c], halfTolerance(expected[i][c]))
                << name << " pixel " << i << " channel " << c;
        }
    }
}

// Each run builds its own source and target, so cases share no textures, only the constants and
// sampler it sets again each time.
class ShaderListTest : public Direct3DTest {
protected:
    // Draws the shader from a source of the pixels into a target of the size, blending off.
    std::vector<Pixel> run(size_t shader, const Constants& constants, uint32_t width, uint32_t height,
                           const std::vector<Pixel>& pixels, uint32_t sourceWidth, uint32_t sourceHeight,
                           size_t sampler = 0)
    {
        auto source = makeHalfBuffer(sourceWidth, sourceHeight, pixels);
        Media::ResourceBuffer target(width, height);
        // Set before the draw so the draw uses this case's constants and sampler rather than those
        // left by an earlier case.
        resources().shaders.setSharedConstants(constants.bytes);
        service().bindSampler0(resources().samplerStates.get(sampler));
        resources().shaders.general(shader).draw(target, *source, nullptr);
        return readHalfPixels(service(), *target.getTexture());
    }
    // A 4 x 1 target drawn from the 4 x 1 inputs row, so output pixel i lines up with inputs[i].
    std::vector<Pixel> run(size_t shader, const Constants& constants, size_t sampler = 0)
    {
        return run(shader, constants, 4, 1, inputs, 4, 1, sampler);
    }
};

// Passes the channel index so formulas can treat alpha, index 3, apart from the colour channels.
Pixel map(const Pixel& c, const std::function<float(float, size_t)>& f)
{
    return {f(c[0], 0), f(c[1], 1), f(c[2], 2), f(c[3], 3)};
}

// One output per entry of inputs, in order, with the index for cases that read a neighbouring
// pixel.
std::vector<Pixel> mapAll(const std::function<Pixel(const Pixel&, size_t)>& f)
{
    std::vector<Pixel> out;
    for (size_t i = 0; i < inputs.size(); ++i) {
        out.push_back(f(inputs[i], i));
    }
    return out;
}

TEST_F(ShaderListTest, CopiesAndTintsFollowTheirFormulas)
{
    const Pixel color = {0.25f, 0.5f, 0.75f, 0.5f};
    struct Case {
        const char* name;
        size_t shader;
        Constants constants;
        std::function<Pixel(const Pixel&, size_t)> expected;
    };
    // Each case pairs a shader and its constants with the per-pixel formula it must match on the
    // inputs row; alpha tint, for example, expects the tint colour scaled by the source alpha.
    const Case cases[] = {
        {"plain copy", List::PlainCopy, {}, [](const Pixel& c, size_t) { return c; }},
        {"solid colour",
         List::SolidColor,
         {color[0], color[1], color[2], color[3]},
         [&](const Pixel&, size_t) { return color; }},
        {"opaque white",
         List::OpaqueWhite,
         {},
         [](const Pixel&, size_t) {
             return Pixel{1, 1, 1, 1};
         }},
        {"offset copy", List::OffsetCopy, Constants::ints({1, 0}),
         [](const Pixel&, size_t i) {
             // Offset (1, 0) reads the next texel, so pixel 3 reads past the right edge and is
             // expected as transparent black; the clamped case after it, with offset -1, instead
             // repeats texel 0 for pixel 0.
             return i + 1 < inputs.size() ? inputs[i + 1] : Pixel{0, 0, 0, 0};
         }},
        {"clamped offset copy", List::ClampedOffsetCopy, Constants::ints({-1, 0}),
         [](const Pixel&, size_t i) { return inputs[i == 0 ? 0 : i - 1]; }},
        {"alpha tint",
         List::AlphaTint,
         {color[0], color[1], color[2], color[3]},
         [&](const Pixel& c, size_t) { return map(color, [&](float v, size_t) { return v * c[3]; }); }},
        {"alpha multiply",
         List::AlphaMultiply,
         {0.5f},
         [](const Pixel& c, size_t) { return map(c, [](float v, size_t) { return v * 0.5f; }); }},
        {"offset alpha multiply", List::OffsetAlphaMultiply, Constants::ints({0, 1, 0}).at(0, 0.5f),
         [](const Pixel&, size_t i) {
             // The chain puts factor 0.5 in the first slot and offset (1, 0) in the next two;
             // pixel 0 becomes half of inputs[1], (0.1, 0.2, 0.3, 0.5), and pixel 3 falls off the
             // edge.
             return i + 1 < inputs.size() ? map(inputs[i + 1], [](float v, size_t) { return v * 0.5f; })
                                          : Pixel{0, 0, 0, 0};
         }},
        {"premultiply",
         List::Premultiply,
         {},
         [](const Pixel& c, size_t) { return map(c, [&](float v, size_t k) { return k < 3 ? v * c[3] : v; }); }},
        // Alpha 0 gives black, not a division by zero.
        {"un-premultiply",
         List::Unpremultiply,
         {},
         [](const Pixel& c, size_t) {
             // Alpha below 0.001 counts as zero; pixel 0, (0.5, 0.25, 0, 0.5), becomes (1, 0.5, 0,
             // 0.5).
             return map(c, [&](float v, size_t k) { return k == 3 ? v : (c[3] < 0.001f ? 0 : v / c[3]); });
         }},
        {"opaque copy",
         List::OpaqueCopy,
         {},
         [](const Pixel& c, size_t) { return map(c, [](float v, size_t k) { return k == 3 ? 1 : v; }); }},
        {"premultiplied clamp",
         List::PremultipliedClamp,
         {},
         [](const Pixel& c, size_t) {
             // Colour is kept within [0, alpha]: pixel 3, (1.5, -0.25, 0.3, 0.8), becomes (0.8, 0,
             // 0.3, 0.8).
             return map(c, [&](float v, size_t k) { return k == 3 ? v : std::clamp(v, 0.0f, c[3]); });
         }},
        {"saturating copy",
         List::SaturatingCopy,
         {},
         [](const Pixel& c, size_t) { return map(c, [](float v, size_t) { return std::clamp(v, 0.0f, 1.0f); }); }},
    };
    // Every case uses the shared 4 x 1 row and sampler 0.
    for (const Case& test : cases) {
        expectPixels(run(test.shader, test.constants), mapAll(test.expected), test.name);
    }
    // Texture coordinates through point sampling land on the texel centres.
    expectPixels(run(List::SampledCopy, {}, 5), inputs, "sampled copy");
}

TEST_F(ShaderListTest, TwoTextureCopyFeedsTheDualSourceStates)
{
    auto first = makeHalfBuffer(2, 1, {{0.8f, 0.4f, 0.2f, 1}, {0.8f, 0.4f, 0.2f, 1}});
    // The second texture's alpha, 0.25 and then 1, supplies the per-pixel weight; its colour is
    // zero.
    auto second = makeHalfBuffer(2, 1, {{0, 0, 0, 0.25f}, {0, 0, 0, 1}});
    Media::ResourceBuffer target(2, 1);
    // A blue clear shows how much of the destination survives the blend.
    const float clear[4] = {0, 0, 1, 1};
    target.clear(clear);
    // State 6: source x src1 alpha + destination x (1 - src1 alpha).
    resources().shaders.general(List::TwoTextureCopy).draw(target, *first, *second, resources().blendStates.get(6));
    // Pixel 0 is 0.25 x (0.8, 0.4, 0.2, 1) + 0.75 x (0, 0, 1, 1) = (0.2, 0.1, 0.8, 1); pixel 1,
    // with weight 1, is the first texture alone.
    expectPixels(readHalfPixels(service(), *target.getTexture()), {{0.2f, 0.1f, 0.8f, 1}, {0.8f, 0.4f, 0.2f, 1}},
                 "two-texture copy");
}

TEST_F(ShaderListTest, BoxAveragesFollowTheirFormulas)
{
    const std::vector<Pixel> row = {{0, 0, 0, 0}, {1, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0, 1, 1}};
    // mean01 averages row[0] and row[1], ((0 + 1) / 2, (0 + 0.5) / 2, 0, (0 + 1) / 2); mean23
    // averages row[2] and row[3] the same way.
    const Pixel mean01 = {0.5f, 0.25f, 0, 0.5f};
    const Pixel mean23 = {0.375f, 0.25f, 0.75f, 0.75f};
    // ints({2, 0}) gives two source texels per output and offset 0, so the 4 x 1 row shrinks to
    // two means.
    expectPixels(run(List::HorizontalShrink, Constants::ints({2, 0}), 2, 1, row, 4, 1), {mean01, mean23},
                 "horizontal shrink");
    // The same data laid out as a 1 x 4 column, averaged two rows at a time.
    expectPixels(run(List::VerticalShrink, Constants::ints({2, 0}), 1, 2, row, 1, 4), {mean01, mean23},
                 "vertical shrink");
    // An offset past the end repeats the last texel.
    expectPixels(run(List::HorizontalShrink, Constants::ints({2, 3}), 1, 1, row, 4, 1), {row[3]}, "clamped shrink");
    // Ratio 1: one sample at the texel centre; ratio 2 across: 2 x 2 samples over two texels.
    expectPixels(run(List::Resize, {1, 1}, 4, 1, row, 4, 1, 1), row, "resize 1");
    // Both resize runs pass sampler index 1; with ratio (2, 1), output texel 0 covers source
    // texels 0 and 1 and so equals mean01.
    expectPixels(run(List::Resize, {2, 1}, 2, 1, row, 4, 1, 1), {mean01, mean23}, "resize 2");
}

TEST_F(ShaderListTest, CurvesFollowTheirFormulas)
{
    // Uses the BT.601 luma weights.
    const auto luma = [](const Pixel& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; };
    // Constants (0.1, 2, 0.5) are subtracted from luma, used as the multiplier, and set the colour
    // cap. For pixel 1, luma is about 0.363, so l is about 0.526 and the pixel becomes about
    // (0.105, 0.21, 0.316, 0.526).
    expectPixels(run(List::BrightPass, {0.1f, 2, 0.5f}), mapAll([&](const Pixel& c, size_t) {
                     const float l = std::max(0.0f, luma(c) - 0.1f) * 2;
                     return Pixel{std::min(c[0] * l, 0.5f), std::min(c[1] * l, 0.5f), std::min(c[2] * l, 0.5f),
                                  std::min(l, 1.0f)};
                 }),
                 "bright pass");
    // Alpha passes through, and colour is clamped to [0, 1] before exp(v x 0.5 + 1), so pixel 3's
    // 1.5 gives exp(1.5), about 4.48, and its -0.25 gives exp(1), about 2.72.
    expectPixels(run(List::ExponentialCurve, {0.5f}), mapAll([](const Pixel& c, size_t) {
                     return map(c, [](float v, size_t k) {
                         return k == 3 ? v : std::exp(std::clamp(v, 0.0f, 1.0f) * 0.5f + 1);
                     });
                 }),
                 "exponential curve");
    // Zero (and below) is taken as 1e-6: finite, where ln(0) would spread -infinity.
    expectPixels(run(List::LogarithmicCurve, {0.5f}), mapAll([](const Pixel& c, size_t) {
                     // For v = 0.25 this gives (-1.386 - 1) x 0.5, about -1.19, and for v = 0 it
                     // gives (ln 1e-6 - 1) x 0.5, about -7.41.
                     return map(
                         c, [](float v, size_t k) { return k == 3 ? v : (std::log(std::max(v, 1e-6f)) - 1) * 0.5f; });
                 }),
                 "logarithmic curve");
    // Only alpha carries the result, the smoothstep s x s x (3 - 2s) of one minus luma; the
    // all-zero pixel gives s = 1 and alpha 1.
    expectPixels(run(List::TransitionMask, {0, 1, 1, 1}, 5), mapAll([&](const Pixel& c, size_t) {
                     const float s = std::clamp(1 - luma(c), 0.0f, 1.0f);
                     return Pixel{0, 0, 0, s * s * (3 - 2 * s)};
                 }),
                 "transition mask");
}

TEST_F(ShaderListTest, ColorMatricesApplyRowsAndOffset)
{
    // Laid out as the constant buffer expects: four rows of four floats, then the four-float
    // offset, 80 bytes in all.
    struct Matrix {
        float rows[4][4];
        float offset[4];
    } matrix = {{{1, 2, 0, 0}, {0, 1, 0, 0.5f}, {0, 0, -1, 0}, {0, 0, 0, 1}}, {0.25f, 0, 0.5f, 0}};
    std::unique_ptr<Gpu::Buffer> constants;
    // Uploaded once and passed to both draws.
    Media::ConstantBufferCommon::create(constants, &matrix, sizeof(matrix));
    const auto apply = [&](size_t shader) {
        auto source = makeHalfBuffer(4, 1, inputs);
        Media::ResourceBuffer target(4, 1);
        // This draw overload takes the constant buffer before the null blend state.
        resources().shaders.general(shader).draw(target, *source, constants.get(), nullptr);
        return readHalfPixels(service(), *target.getTexture());
    };
    const auto dot = [&](size_t row, const float v[4]) {
        return matrix.rows[row][0] * v[0] + matrix.rows[row][1] * v[1] + matrix.rows[row][2] * v[2] +
               matrix.rows[row][3] * v[3];
    };
    expectPixels(apply(List::YuvToRgb), mapAll([&](const Pixel& c, size_t) {
                     // The offset is added before the matrix, and the fourth input is fixed at 1.
                     // Pixel 1 gives v = (0.45, 0.4, 1.1, 1), so red is 0.45 + 2 x 0.4 = 1.25,
                     // green is 0.4 + 0.5 = 0.9 and blue is -1.1.
                     const float v[4] = {c[0] + 0.25f, c[1], c[2] + 0.5f, 1};
                     return Pixel{dot(0, v), dot(1, v), dot(2, v), dot(3, v)};
                 }),
                 "yuv to rgb");
    expectPixels(apply(List::RgbToYuv), mapAll([&](const Pixel& c, size_t) {
                     float v[4];
                     for (size_t k = 0; k < 4; ++k) {
                         // Unlike YuvToRgb, all four inputs are clamped to [0, 1] and alpha feeds
                         // the fourth column; the offset is added after the matrix. Pixel 3 gives
                         // (1.25, 0.4, 0.2, 0.8).
                         v[k] = std::clamp(c[k], 0.0f, 1.0f);
                     }
                     return Pixel{dot(0, v) + 0.25f, dot(1, v), dot(2, v) + 0.5f, dot(3, v)};
                 }),
                 "rgb to yuv");
}

} // namespace
