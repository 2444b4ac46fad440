/*
 * Builds the mosaic in three GPU draws. A vertical shrink averages each grid row of a pixels into
 * one row. A horizontal shrink averages those rows into one texel per block. The mosaic shader
 * then spreads the blocks back over the picture's full size. The first two draws use shared
 * shaders, and all three take their constants from the one shared constant buffer, so each block
 * is set right before its draw.
 */
#include "effect/builtin/MosaicFilter.h"

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Processing_mosaic_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

struct ShrinkConstants {
    int32_t step;
    int32_t offset;
    int32_t unused[2];
};
static_assert(sizeof(ShrinkConstants) == 16);

struct ExpandConstants {
    float offset[2];
    float length;
    float unused;
};
static_assert(sizeof(ExpandConstants) == 16);

} // namespace

MosaicFilter::CommonResource::CommonResource()
{
    mosaic.loadFromMemory(Processing_mosaic_ps);
}

MosaicFilter::MosaicFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"加工";
}

EffectBase::ImagePtr MosaicFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    const double length = std::round(size.getValue(context));
    // A rounded size of 1 or less, or NaN, leaves the picture as it is.
    if (!(length > 1)) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    // The item's range keeps the block size far below the int limits.
    const auto a = static_cast<uint32_t>(std::min(length, 2000.0));
    const uint32_t width = image->width;
    const uint32_t height = image->height;
    // The grid is centred: a partial block of equal size on either side.
    const uint32_t px = (width % (2 * a)) / 2;
    const uint32_t py = (height % (2 * a)) / 2;
    // Two more than the full blocks, so the partial block at each end gets its own cell: 110 / 12
    // + 2 = 11 columns.
    const uint32_t columns = width / a + 2;
    const uint32_t rows = height / a + 2;
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    const auto signedA = static_cast<int32_t>(a);

    ::Media::ResourceBuffer rowAverages(width, rows);
    // Cells start at py - a, so the first cell ends where the first partial block ends; with px =
    // 7 the horizontal cells start at -5, 7, 19, and so on.
    const ShrinkConstants vertical = {signedA, static_cast<int32_t>(py) - signedA, {}};
    shaders.setSharedConstants(&vertical);
    shaders.general(Resource::ShaderList::VerticalShrink)
        .draw(rowAverages, *image, &shaders.sharedConstantBuffer(), nullptr);

    ::Media::ResourceBuffer blocks(columns, rows);
    const ShrinkConstants horizontal = {signedA, static_cast<int32_t>(px) - signedA, {}};
    shaders.setSharedConstants(&horizontal);
    shaders.general(Resource::ShaderList::HorizontalShrink)
        .draw(blocks, rowAverages, &shaders.sharedConstantBuffer(), nullptr);

    auto result = std::make_unique<::Media::ResourceBuffer>(width, height);
    // a - px is how far the picture's edge lies into the first cell (5 in the example); the
    // expansion uses it to put the picture back on the grid.
    const ExpandConstants expand = {{static_cast<float>(a - px), static_cast<float>(a - py)}, static_cast<float>(a), 0};
    shaders.setSharedConstants(&expand);
    resource->mosaic.draw(*result, blocks, nullptr);
    return result;
}

} // namespace Effect
