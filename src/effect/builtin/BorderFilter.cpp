/*
 * Draws an outline, in a colour or a tiled pattern, around an image's opaque part onto a canvas
 * with a margin of size texels on every side, then blends the image over it. createBorder chooses
 * one of four outline shaders by size. Up to directLimit it takes exact window sums, either texel
 * by texel or from a BorderSpectrum FFT. Beyond that it uses a phased FFT plan from
 * BorderReduction or, when no plan fits, a sampler walk over a downscaled picture. Every path
 * fills the same 64-byte constant block and draws through drawBorderOutline.
 */
#include "effect/builtin/BorderFilter.h"

#include "effect/builtin/BokehFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/input/MovieLoad.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Border_outlinePhased_ps.h"
#include "shaders/Border_outlineScaled_ps.h"
#include "shaders/Border_outlineSpectral_ps.h"
#include "shaders/Border_outline_ps.h"
#include "shaders/Border_patternOutlinePhased_ps.h"
#include "shaders/Border_patternOutlineScaled_ps.h"
#include "shaders/Border_patternOutlineSpectral_ps.h"
#include "shaders/Border_patternOutline_ps.h"

#include <cassert>
#include <cmath>

namespace Effect {

using namespace FilterPasses;

namespace {

// Shared by all four outline kinds; the fields a path does not set stay zero.
struct BorderFilterConstants {
    float color[4];
    float offset[2];
    float step[2];
    float ratio[2];
    int32_t range;
    float inverseRange;
    float limit;
    // The convolved sums' bottom half and grid height.
    int32_t split;
    int32_t gridRows;
    int32_t gridColumns;
};
static_assert(sizeof(BorderFilterConstants) == 64);

// The outline from the picture or its sums at t0, with the pattern at t1 when there is one.
void drawBorderOutline(BorderFilter::CommonResource& resource, BorderFilter::Outline kind,
                       const std::shared_ptr<::Media::ResourceBuffer>& tile, const BorderFilterConstants& constants,
                       ::Media::ResourceBuffer& source, ::Media::ResourceBuffer& border)
{
    ::Media::GpuPass pass(tile ? resource.patternOutlines[kind] : resource.outlines[kind]);
    pass.constants(*resource.constants, constants).input(source);
    // Without a usable tile, the plain-colour shader of the same kind draws and reads only the
    // source.
    if (tile) {
        pass.input(*tile);
    }
    pass.target(border).draw();
}

// Linear with a transparent border.
constexpr size_t borderSampler = 0;

} // namespace

// Shaders and the constant buffer are built once per shared resource; the BorderSpectrum member
// loads its own compute passes.
BorderFilter::CommonResource::CommonResource()
{
    // In the order of Outline.
    ::Media::loadShaders(
        outlines, {Border_outline_ps, Border_outlineScaled_ps, Border_outlineSpectral_ps, Border_outlinePhased_ps});
    ::Media::loadShaders(patternOutlines, {Border_patternOutline_ps, Border_patternOutlineScaled_ps,
                                           Border_patternOutlineSpectral_ps, Border_patternOutlinePhased_ps});
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BorderFilterConstants));
}

BorderFilter::CommonResource::~CommonResource() = default;

BorderFilter::BorderFilter()
    : EffectBase(effectName, KindFilter, MediaVideo),
      pattern(items, L"パターン画像", getMediaFileFilter(MediaFileKind::image), L"")
{
    category = L"装飾";
}

// Asks the VRAM cache for the pattern ahead of drawing, so createBorder's getResource can find it
// loaded.
void BorderFilter::preInputVideo(Render::RenderContext&)
{
    if (!pattern.path.empty() && cacheService) {
        cacheService->getVramCache().requestResource(pattern.path);
    }
}

EffectBase::ImagePtr BorderFilter::createBorder(::Media::ResourceBuffer& image, int a, int b, const ::Media::RGBF& rgb,
                                                const std::wstring& patternFile) const
{
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    // First: waiting for the cache lets other tasks use the GPU and its bindings meanwhile.
    std::shared_ptr<::Media::ResourceBuffer> tile;
    if (!patternFile.empty() && cacheService) {
        tile = cacheService->getVramCache().getResource(patternFile);
        // A cached entry without a texture counts as no pattern, and the colour outline draws
        // instead.
        if (tile && !tile->hasTexture()) {
            tile.reset();
        }
    }
    const auto w = static_cast<float>(image.width);
    const auto h = static_cast<float>(image.height);
    // The canvas grows by a texels on every side; filterVideo only calls this with a > 0.
    auto border = std::make_unique<::Media::ResourceBuffer>(image.width + 2 * static_cast<uint32_t>(a),
                                                            image.height + 2 * static_cast<uint32_t>(a));
    // Alpha is 1 for the colour; offset, step, ratio and the grid fields stay zero unless a path
    // below sets them.
    BorderFilterConstants constants{{rgb.r, rgb.g, rgb.b, 1.0f}, {}, {}, {}, 0, 0, 0, 0, 0, 0};
    const auto square = [](float v) { return v * v; };
    if (a <= directLimit) {
        constants.range = a;
        constants.inverseRange = 1.0f / static_cast<float>(a);
        constants.offset[0] = constants.offset[1] = static_cast<float>(-a);
        // limit is the square of a·blur/100 + 1; size 10 with blur 50 gives (5 + 1)² = 36.
        constants.limit = square(static_cast<float>(a * b) / 100.0f + 1.0f);
        // The FFT path is tried from size 3 (spectralFrom). When gridFor returns no grid because
        // the padded picture exceeds a line, the texel-by-texel Direct shader draws instead.
        const auto grid = a >= spectralFrom ? BorderSpectrum::gridFor(image.width, image.height, a) : std::nullopt;
        if (grid) {
            auto sums = resource->spectrum.sums(image, a, *grid);
            // The spectral shader is given split and the grid height to find each pixel's sum in
            // the convolved result.
            constants.split = grid->split;
            constants.gridRows = static_cast<int32_t>(grid->rows);
            drawBorderOutline(*resource, Spectral, tile, constants, *sums, *border);
            return border;
        }
        drawBorderOutline(*resource, Direct, tile, constants, image, *border);
        return border;
    }
    // Beyond directLimit: a = 100 gives m = 3, the factor passed to downscale.
    const int m = a / directLimit + 1;
    // With a pattern the walk reads the picture itself.
    ImagePtr shrunk = tile ? nullptr : BokehFilter::downscale(image.clone(), m);
    ::Media::ResourceBuffer& walked = tile ? image : *shrunk;
    // The plan sets the walked picture's size against the output image's. When there is no plan
    // (its grid or atlas does not fit), the Scaled walk below draws.
    if (const auto plan = BorderReduction::plan(image.width, image.height, walked.width, walked.height, a)) {
        auto sums = resource->spectrum.phaseSums(walked, plan->kernel, plan->grid);
        // The plan's integer origin, scale, phase counts and kernel radius take the place of the
        // direct path's values, and limit uses the plan's range.
        constants.offset[0] = plan->origin[0];
        constants.offset[1] = plan->origin[1];
        constants.ratio[0] = plan->scale[0];
        constants.ratio[1] = plan->scale[1];
        constants.step[0] = static_cast<float>(plan->kernel.phasesX);
        constants.step[1] = static_cast<float>(plan->kernel.phasesY);
        constants.range = plan->kernel.radius;
        constants.limit = square(static_cast<float>(plan->range * b) / 100.0f + 1.0f);
        constants.split = plan->grid.split;
        constants.gridRows = static_cast<int32_t>(plan->grid.rows);
        constants.gridColumns = static_cast<int32_t>(plan->grid.columns);
        drawBorderOutline(*resource, Phased, tile, constants, *sums, *border);
        return border;
    }
    // o is the walk's tap count per side. For a = 100 and m = 3, o = 34 and reach = 2·2 + 100 =
    // 104, so each tap steps 104/34 ≈ 3.06 output texels, turned into texture coordinates by
    // dividing by w and h.
    const int o = (a + m) / m;
    const auto fo = static_cast<float>(o);
    const auto reach = static_cast<float>(2 * (m - 1) + a);
    constants.range = o;
    constants.inverseRange = 1.0f / fo;
    constants.ratio[0] = 1.0f / w;
    constants.ratio[1] = 1.0f / h;
    constants.step[0] = reach / (w * fo);
    constants.step[1] = reach / (h * fo);
    // The walk starts a texels before the pixel and a further o taps back, both in texture
    // coordinates.
    constants.offset[0] = -static_cast<float>(a) / w - fo * constants.step[0];
    constants.offset[1] = -static_cast<float>(a) / h - fo * constants.step[1];
    constants.limit = square(fo * static_cast<float>(b) / 100.0f + 1.0f);
    // Sampler 0 is linear with a transparent border, so taps past the picture's edge read
    // transparent texels.
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(borderSampler));
    drawBorderOutline(*resource, Scaled, tile, constants, tile ? image : *shrunk, *border);
    return border;
}

EffectBase::ImagePtr BorderFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    // Sizes that round to zero or below return the input untouched, with no canvas and no GPU
    // pass.
    const int a = nearest(size.getValue(context));
    if (a <= 0) {
        return image;
    }
    ImagePtr border = createBorder(*image, a, nearest(blur.getValue(context)), color.getColor(context), pattern.path);
    // The input is blended over the outline at offset −a, matching the margin createBorder added
    // on each side.
    offsetCopy(*border, *image, -a, -a, BlendOver);
    return border;
}

} // namespace Effect
