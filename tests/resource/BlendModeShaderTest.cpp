/*
 * Checks the blend-mode pixel and compute shaders on the GPU against results worked out on the
 * CPU. The draw test blends a one-row object buffer over a frame buffer. Before each draw it sets
 * the shared constants (mode, alpha, offset) and clears the target to a marker colour. It then
 * compares every pixel read back with reference(), where the marker stands for a discarded pixel.
 * The compute tests bind a constant buffer and unordered access views, dispatch one group, and
 * unbind the views before reading pixels back.
 */
#include "resource/ShaderList.h"

#include "media/GpuBuffers.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

using List = Resource::ShaderList;

// The blend-mode formulas on the CPU; nullopt where the pixel is discarded.
std::optional<Pixel> reference(int mode, float alpha, const Pixel& c, const Pixel& d)
{
    // An object alpha below 0.001 means the shader leaves the pixel untouched, so the test expects
    // the cleared marker to survive; the empty object {0,0,0,0} takes this path.
    if (c[3] < 0.001f) {
        return std::nullopt;
    }
    // ca is the object's coverage after the global alpha: with c[3] = 0.5 and alpha 0.5 it is
    // 0.25.
    const float ca = c[3] * alpha;
    // Rescales v so that its alpha becomes a, multiplying each channel by a / divisor; a zero
    // divisor yields an all-zero pixel rather than a division by zero.
    const auto scaled = [](float a, const Pixel& v, float divisor) {
        Pixel out{};
        for (size_t k = 0; k < 4; ++k) {
            out[k] = divisor > 0 ? a * v[k] / divisor : 0;
        }
        return out;
    };
    // Modes 20 to 23 blend alpha as well as colour and renormalise, so they return here without
    // the final multiplication by alpha.
    if (mode >= 20 && mode <= 23) {
        Pixel v{};
        for (size_t k = 0; k < 4; ++k) {
            // Mode 21 weights the frame by 1 - ca; the others add the two outright. For example,
            // mode 21 with c = {1,1,1,1}, alpha 0.5 and d = {0.25,0.25,0.25,1} gives v[0] = 0.5 +
            // 0.25 * 0.5 = 0.625 and v[3] = 0.5 + 1 * 0.5 = 1.
            v[k] = mode == 21 ? c[k] * alpha + d[k] * (1 - ca) : c[k] * alpha + d[k];
        }
        switch (mode) {
        case 20:
        case 21:
            // The target alpha is ca + d[3] clamped to 1. Continuing the example, a = min(1, 1.5)
            // = 1 and the divisor v[3] = 1, so the result is v itself.
            return scaled(std::min(1.0f, ca + d[3]), v, v[3]);
        case 22:
            return scaled(std::max(d[3], ca), v, v[3]);
        default:
            // Mode 23 rescales the frame pixel itself to d[3] - ca, floored at 0; an empty frame
            // (d[3] = 0) gives all zeros through the divisor guard.
            return scaled(std::max(0.0f, d[3] - ca), d, d[3]);
        }
    }
    Pixel k{};
    // Turns an RGB triple into the luma y and chroma cb, cr; the inverse weights are applied where
    // k is built below.
    const auto yuv = [](const float* rgb, float& y, float& cb, float& cr) {
        y = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
        cb = -0.169f * rgb[0] - 0.331f * rgb[1] + 0.5f * rgb[2];
        cr = 0.5f * rgb[0] - 0.419f * rgb[1] - 0.081f * rgb[2];
    };
    float e[3];
    // e is the frame colour scaled by the object's alpha, so both operands of the per-channel
    // formulas carry the same coverage.
    for (size_t i = 0; i < 3; ++i) {
        e[i] = d[i] * c[3];
    }
    // Mode 9 takes luma from the frame and keeps the object's chroma. Mode 8 keeps the object's
    // luma and takes chroma from the frame.
    if (mode == 8 || mode == 9) {
        float y, cb, cr, y2, cb2, cr2;
        yuv(c.data(), y, cb, cr);
        yuv(e, y2, cb2, cr2);
        if (mode == 9) {
            std::swap(y, y2);
        } else {
            cb = cb2;
            cr = cr2;
        }
        // k's alpha stays 0 because the returned pixel takes its alpha from c[3] * alpha, not from
        // k.
        k = {y + 1.402f * cr, y - 0.344f * cb - 0.714f * cr, y + 1.772f * cb, 0};
    } else {
        for (size_t i = 0; i < 3; ++i) {
            const float s = c[i];
            switch (mode) {
            case 1:
                k[i] = e[i] + s;
                break;
            case 2:
                k[i] = e[i] - s;
                break;
            case 3:
                k[i] = d[i] * s;
                break;
            case 4:
                k[i] = d[i] * (c[3] - s) + s;
                break;
            case 5:
                // The choice is made per channel on the frame value. With d = 0.25 and s = 1 the
                // result is 2 * 0.25 * 1 = 0.5. With d = 0.75, s = 1 and c[3] = 1 it is 2 * (0.75
                // * 0 + 1) - 1 = 1.
                k[i] = d[i] < 0.5f ? 2 * d[i] * s : 2 * (d[i] * (c[3] - s) + s) - c[3];
                break;
            case 6:
                k[i] = std::max(s, e[i]);
                break;
            case 7:
                k[i] = std::min(s, e[i]);
                break;
            case 10:
                // Modes 10 and 11 clamp to [0, c[3]], so no channel exceeds the object's own
                // coverage.
                k[i] = std::min(c[3], std::max(0.0f, e[i] + s - c[3]));
                break;
            case 11:
                k[i] = std::min(c[3], std::max(0.0f, e[i] + 2 * s - c[3]));
                break;
            case 12:
                k[i] = std::fabs(e[i] - s);
                break;
            // Modes 0 and 13, and any number not listed, copy the object's colour.
            default:
                k[i] = s;
                break;
            }
        }
    }
    // The result's alpha is always c[3] * alpha, whatever the frame's alpha.
    return Pixel{k[0] * alpha, k[1] * alpha, k[2] * alpha, c[3] * alpha};
}

class BlendModeShaderTest : public Direct3DTest {};

TEST_F(BlendModeShaderTest, EveryModeFollowsItsFormula)
{
    // Objects (premultiplied) over frames, including an empty object, an empty frame and d = 0.25 / 0.75 under white.
    const std::vector<Pixel> objects = {
        {1, 1, 1, 1}, {1, 1, 1, 1}, {0.4f, 0.2f, 0.1f, 0.5f}, {0.3f, 0.6f, 0.2f, 0.8f}, {0.5f, 0.5f, 0.5f, 0.5f},
        {0, 0, 0, 0},
    };
    const std::vector<Pixel> frames = {
        {0.25f, 0.25f, 0.25f, 1},
        {0.75f, 0.75f, 0.75f, 1},
        {0.6f, 0.3f, 0.9f, 1},
        {0.2f, 0.1f, 0.05f, 0.4f},
        {0, 0, 0, 0},
        {0.5f, 0.5f, 0.5f, 1},
    };
    const uint32_t count = uint32_t(objects.size());
    // Object i is blended over frame i, so each index of the two vectors forms one test pixel in a
    // single row.
    auto object = makeHalfBuffer(count, 1, objects);
    auto frame = makeHalfBuffer(count, 1, frames);
    // A discarded pixel keeps this marker, and value_or puts the same marker in place of
    // reference's nullopt.
    const Pixel marker = {0.125f, 0.125f, 0.125f, 0.125f};
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23}) {
        for (float alpha : {1.0f, 0.5f}) {
            Media::ResourceBuffer target(count, 1);
            target.clear(marker.data());
            // Matches the shared-constant layout the shader reads; the offset stays zero for this
            // draw.
            struct {
                int blend;
                float alpha;
                int offset[2];
            } constants = {mode, alpha, {0, 0}};
            resources().shaders.setSharedConstants(&constants);
            resources().shaders.general(List::BlendMode).draw(target, *object, *frame, nullptr);
            const std::vector<Pixel> drawn = readHalfPixels(service(), *target.getTexture());
            for (size_t i = 0; i < objects.size(); ++i) {
                const Pixel expected = reference(mode, alpha, objects[i], frames[i]).value_or(marker);
                for (size_t k = 0; k < 4; ++k) {
                    EXPECT_NEAR(drawn[i][k], expected[k], 4e-3f)
                        << "mode " << mode << " alpha " << alpha << " pixel " << i << " channel " << k;
                }
            }
        }
    }
}

TEST_F(BlendModeShaderTest, OffsetModeReadsTheObjectAtTheOffset)
{
    // With offset {1, 0}, target pixel 0 reads object pixel 1 (opaque green), and mode 0 copies it
    // over the blue frame.
    auto object = makeHalfBuffer(2, 1, {{0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 1}});
    auto frame = makeHalfBuffer(2, 1, {{0, 0, 1, 1}, {0, 0, 1, 1}});
    Media::ResourceBuffer target(2, 1);
    const float clear[4] = {0, 0, 0, 0};
    target.clear(clear);
    struct {
        int blend;
        float alpha;
        int offset[2];
    } constants = {0, 1, {1, 0}};
    resources().shaders.setSharedConstants(&constants);
    resources().shaders.general(List::BlendModeOffset).draw(target, *object, *frame, nullptr);
    const std::vector<Pixel> drawn = readHalfPixels(service(), *target.getTexture());
    EXPECT_EQ(drawn[0], (Pixel{0, 0.5f, 0, 1}));
    // Past the object's edge it reads empty and is discarded.
    EXPECT_EQ(drawn[1], (Pixel{0, 0, 0, 0}));
}

TEST_F(BlendModeShaderTest, PixelComputeShadersBlendOnePixel)
{
    const Pixel d = {0.2f, 0.4f, 0.6f, 1};
    const Pixel color = {0.25f, 0.125f, 0, 0.5f};
    struct Case {
        int blend;
        Pixel expected;
    };
    // over lays a premultiplied s on d, weighting d by 1 - color[3] = 0.5.
    const auto over = [&](const Pixel& s) {
        return Pixel{s[0] + d[0] * (1 - color[3]), s[1] + d[1] * (1 - color[3]), s[2] + d[2] * (1 - color[3]),
                     s[3] + d[3] * (1 - color[3])};
    };
    // Blends -1 and 7 expect color to replace d. Blends 1 to 3 first combine color with d scaled
    // by color[3], then lay the result over d. For blend 1, channel 0: 0.2 * 0.5 + 0.25 = 0.35,
    // then 0.35 + 0.2 * 0.5 = 0.45.
    const Case cases[] = {
        {-1, color},
        {0, over(color)},
        {1, over({d[0] * 0.5f + 0.25f, d[1] * 0.5f + 0.125f, d[2] * 0.5f, 0.5f})},
        {2, over({d[0] * 0.5f - 0.25f, d[1] * 0.5f - 0.125f, d[2] * 0.5f, 0.5f})},
        {3, over({d[0] * 0.25f, d[1] * 0.125f, 0, 0.5f})},
        {7, color},
    };
    Resource::ShaderList& shaders = resources().shaders;
    for (const Case& test : cases) {
        // Pixel 0 starts empty and pixel 1 holds d, so PutPixel at pos {1, 0} blends over d.
        auto target = makeHalfBuffer(2, 1, {{0, 0, 0, 0}, d});
        struct {
            Pixel color;
            int pos[2];
            int blend;
            int pad;
        } put = {color, {1, 0}, test.blend, 0};
        std::unique_ptr<Gpu::Buffer> constants;
        Media::ConstantBufferCommon::create(constants, &put, sizeof(put));
        service().context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, constants.get());
        service().setComputeUnorderedAccessView(0, target->createUnorderedAccessView());
        shaders.compute(List::PutPixel).dispatch(1, 1, 1);

        // Copy within the buffer: pixel 1 onto pixel 0 (empty), blended as "over".
        struct {
            int dstPos[2];
            int srcPos[2];
            int blend;
            int pad[3];
        } copy = {{0, 0}, {1, 0}, 0, {}};
        std::unique_ptr<Gpu::Buffer> copyConstants;
        Media::ConstantBufferCommon::create(copyConstants, &copy, sizeof(copy));
        service().context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, copyConstants.get());
        shaders.compute(List::CopyPixel).dispatch(1, 1, 1);
        // The copy reuses the view bound at slot 0 for PutPixel; it is unbound only after both
        // dispatches.
        service().context->setComputeUnorderedAccessView(0, nullptr);

        const std::vector<Pixel> drawn = readHalfPixels(service(), *target->getTexture());
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(drawn[1][k], test.expected[k], 2e-3f) << "blend " << test.blend << " channel " << k;
            EXPECT_NEAR(drawn[0][k], test.expected[k], 2e-3f) << "copy, blend " << test.blend << " channel " << k;
        }
    }
}

TEST_F(BlendModeShaderTest, CopyBetweenBuffersReadsTheSource)
{
    auto source = makeHalfBuffer(1, 1, {{0.5f, 0.25f, 0.125f, 1}});
    auto target = makeHalfBuffer(2, 1, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    struct {
        int dstPos[2];
        int srcPos[2];
        int blend;
        int pad[3];
    } copy = {{1, 0}, {0, 0}, -1, {}};
    std::unique_ptr<Gpu::Buffer> constants;
    Media::ConstantBufferCommon::create(constants, &copy, sizeof(copy));
    service().context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, constants.get());
    service().setComputeUnorderedAccessView(0, target->createUnorderedAccessView());
    service().setComputeUnorderedAccessView(1, source->createUnorderedAccessView());
    resources().shaders.compute(List::CopyPixelBetween).dispatch(1, 1, 1);
    service().context->setComputeUnorderedAccessView(0, nullptr);
    service().context->setComputeUnorderedAccessView(1, nullptr);
    EXPECT_EQ(readHalfPixels(service(), *target->getTexture())[1], (Pixel{0.5f, 0.25f, 0.125f, 1}));
}

} // namespace
