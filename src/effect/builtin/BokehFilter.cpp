/*
 * Implements a lens blur whose kernel is a figure mask of side e = 2·radius + 1. Below
 * directLimit, bokehBlur gathers from the full picture under a mask of side e, and for masks of
 * spectralFrom and more it tries the spectral convolution first. From directLimit it shrinks the
 * picture by t per axis and uses a mask of side n. The offset, step and ratio constants then map
 * each output pixel into the shrunk picture, again trying the spectrum first when n is large
 * enough. filterVideo wraps the blur in BokashiFilter's light curves, and every draw expects the
 * caller to hold the GPU lock.
 */
#include "effect/builtin/BokehFilter.h"

#include "effect/builtin/BokashiFilter.h"
#include "effect/item/FigureNameList.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/BokehBlur_gatherClamped_ps.h"
#include "shaders/BokehBlur_gatherScaled_ps.h"
#include "shaders/BokehBlur_gather_ps.h"

#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Constant layout of the gather shaders, 32 bytes. The direct gathers fill only offset and
// sampleNum. The scaled gather gives offset, step and ratio as fractions of the unshrunk size.
struct BokehConstants {
    float offset[2];
    float step[2];
    float ratio[2];
    int32_t sampleNum;
    float unused;
};
static_assert(sizeof(BokehConstants) == 32);

// Sampler entries: linear with a transparent border, linear clamped.
constexpr size_t borderSampler = 0;
constexpr size_t clampSampler = 1;

// One shrinking pass of the shared list along an axis.
EffectBase::ImagePtr shrink(::Media::ResourceBuffer& image, size_t shader, uint32_t width, uint32_t height, int factor)
{
    // The shrink factor goes in the first shared constant, which is set right before the draw.
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    const int32_t constants[4] = {factor, 0, 0, 0};
    shaders.setSharedConstants(constants);
    shaders.general(shader).draw(*result, image, &shaders.sharedConstantBuffer(), nullptr);
    return result;
}

// The built-in shapes draw the same mask at a size every time; SVG files may change on disk and
// the background follows the scene's size.
uint64_t bokehMaskKey(int figure)
{
    const Resource::Figure* entry = System::Singleton<Resource::ResourceService>::get().figures.find(figure);
    // Figures that are missing, loaded from a file, or of the background kind get key 0.
    if (!entry || !entry->file.empty() || entry->kind == Resource::Figure::KindBackground) {
        return 0;
    }
    // Adding 1 keeps figure 0 apart from the key 0 given above.
    return static_cast<uint64_t>(figure) + 1;
}

} // namespace

BokehFilter::CommonResource::CommonResource()
{
    gather.loadFromMemory(BokehBlur_gather_ps);
    gatherClamped.loadFromMemory(BokehBlur_gatherClamped_ps);
    gatherScaled.loadFromMemory(BokehBlur_gatherScaled_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BokehConstants));
}

BokehFilter::CommonResource::~CommonResource() = default;

BokehFilter::BokehFilter()
    : EffectBase(effectName, KindFilter, MediaVideo), shape(items, L"形状", &getFigureNameList(), 1) // "円"
{
    category = L"ぼかし";
}

EffectBase::ImagePtr BokehFilter::downscale(ImagePtr image, int factor)
{
    if (factor <= 1) {
        return image;
    }
    const auto t = static_cast<uint32_t>(factor);
    // Rounds up so that a partial block still gives a texel: width 1000 with factor 3 gives 334.
    const uint32_t width = (image->width + t - 1) / t;
    const uint32_t height = (image->height + t - 1) / t;
    // Rows shrink first and keep the full width; then the columns shrink.
    ImagePtr rows = shrink(*image, Resource::ShaderList::VerticalShrink, image->width, height, factor);
    image.reset();
    return shrink(*rows, Resource::ShaderList::HorizontalShrink, width, height, factor);
}

EffectBase::ImagePtr BokehFilter::bokehBlur(ImagePtr image, const Render::RenderContext& context, int figure,
                                            int radius, bool fixed) const
{
    if (radius <= 0 || !image || !image->hasTexture() || !resource) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    // Unless fixed, the canvas grows by radius on every side: radius 2 on 100 × 100 gives 104 ×
    // 104.
    const int outputWidth = fixed ? w : w + 2 * radius;
    const int outputHeight = fixed ? h : h + 2 * radius;
    const int e = 2 * radius + 1;
    auto result = std::make_unique<::Media::ResourceBuffer>(static_cast<uint32_t>(outputWidth),
                                                            static_cast<uint32_t>(outputHeight));
    // Direct gathering is used while e < 80, that is, for radius up to 39.
    if (e < directLimit) {
        const auto mask = resources.figures.createFigureMask(figure, context.scene, static_cast<uint32_t>(e),
                                                             static_cast<uint32_t>(e));
        if (!mask) {
            return image;
        }
        // Output pixel (X, Y) sums texels (X + first.x + i, Y + first.y - 1 - j).
        const int first[2] = {fixed ? -radius : -e + 1, fixed ? radius + 1 : 1};
        // Radius 4 and more, e ≥ 9.
        if (e >= spectralFrom) {
            const BokehSpectrum::Request request{{image->width, image->height},
                                                 e,
                                                 fixed,
                                                 {first[0], first[1]},
                                                 {outputWidth - 1 + first[0], outputHeight - 1 + first[1]}};
            const float scale[2] = {1, 1};
            const float bias[2] = {static_cast<float>(first[0]) - 0.5f, static_cast<float>(first[1]) - 0.5f};
            // When the spectral draw fails, the texel gather below takes over.
            if (resource->spectrum.draw(*result, *image, *mask, request, scale, bias, bokehMaskKey(figure))) {
                return result;
            }
        }
        const BokehConstants constants = {
            {static_cast<float>(w - e - outputWidth) * 0.5f, static_cast<float>(h + e - outputHeight) * 0.5f},
            {0, 0},
            {0, 0},
            e,
            0};
        ::Media::GpuPass(fixed ? resource->gatherClamped : resource->gather)
            .constants(*resource->constants, constants)
            .input(*image)
            .input(*mask)
            .target(*result)
            .draw();
        return result;
    }
    // For example, radius 100 gives e = 201 and t = 201 / 80 + 1 = 3.
    const int t = e / directLimit + 1;
    // For that example, n = (3 + 201) / 3 = 68, roughly the kernel's side measured in shrunk
    // texels.
    const int n = (t + e) / t;
    const auto mask =
        resources.figures.createFigureMask(figure, context.scene, static_cast<uint32_t>(n), static_cast<uint32_t>(n));
    if (!mask) {
        return image;
    }
    // w and h were read before the picture is given away here.
    const ImagePtr shrunk = downscale(std::move(image), t);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // -radius per axis on a growing canvas, 0 when fixed.
    const float u = static_cast<float>(w - outputWidth) * 0.5f;
    const float v = static_cast<float>(h - outputHeight) * 0.5f;
    const BokehConstants constants = {
        {u / fw - static_cast<float>(t * (n - 1)) / (2 * fw), static_cast<float>(t * (n + 1)) / (2 * fh) + v / fh},
        {static_cast<float>(t) / fw, static_cast<float>(t) / fh},
        {1 / fw, 1 / fh},
        n,
        0};
    // The samples lie a shrunk texel apart, so each pixel's gather is the shrunk picture's sums
    // at whole texels read between them linearly: the sums at texel k + f of sample (0, 0) for
    // texel position p · ratio · size + offset · size - 0.5.
    const double sizes[2] = {static_cast<double>(shrunk->width), static_cast<double>(shrunk->height)};
    // Shrunk texels per output pixel: 1000 wide shrunk by 3 gives 334 / 1000.
    const double scales[2] = {sizes[0] / w, sizes[1] / h};
    const double biases[2] = {double(constants.offset[0]) * sizes[0] - 0.5,
                              double(constants.offset[1]) * sizes[1] - 0.5};
    const int ends[2] = {outputWidth, outputHeight};
    BokehSpectrum::Request request{{shrunk->width, shrunk->height}, n, fixed, {0, 0}, {0, 0}};
    for (int axis = 0; axis < 2; ++axis) {
        // Maps the first and last output pixel centres into shrunk texels. last gets 1 more so
        // that the request covers the texel read between them.
        request.first[axis] = static_cast<int>(std::floor(0.5 * scales[axis] + biases[axis]));
        request.last[axis] = static_cast<int>(std::floor((ends[axis] - 0.5) * scales[axis] + biases[axis])) + 1;
    }
    const float scale[2] = {static_cast<float>(scales[0]), static_cast<float>(scales[1])};
    const float bias[2] = {static_cast<float>(biases[0]), static_cast<float>(biases[1])};
    // The spectrum is tried only for masks of side 9 and more; when it fails, the scaled gather
    // below draws.
    if (n >= spectralFrom &&
        resource->spectrum.draw(*result, *shrunk, *mask, request, scale, bias, bokehMaskKey(figure))) {
        return result;
    }
    // Fixed size reads clamped edges; a growing canvas reads transparent texels beyond the
    // picture.
    service.bindSampler0(resources.samplerStates.get(fixed ? clampSampler : borderSampler));
    ::Media::GpuPass(resource->gatherScaled)
        .constants(*resource->constants, constants)
        .input(*shrunk)
        .input(*mask)
        .target(*result)
        .draw();
    return result;
}

EffectBase::ImagePtr BokehFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    // Applied even at strength 0 (base 1).
    const float base = static_cast<float>(light.getValue(context) * 0.15 + 1.0);
    ImagePtr expanded = BokashiFilter::lightExpand(*image, base);
    image.reset();
    ImagePtr blurred = bokehBlur(std::move(expanded), context, shape.value,
                                 static_cast<int>(std::lround(size.getValue(context))), fixedSize.value);
    return BokashiFilter::lightCompress(*blurred, 1.0f / base);
}

} // namespace Effect
