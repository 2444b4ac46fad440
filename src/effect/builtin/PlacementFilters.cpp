#include "effect/builtin/PlacementFilters.h"

#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include "shaders/ImageLoop_wrapShift_ps.h"

#include <cmath>
#include <cstring>

namespace Effect {

namespace {

// More tiles than this are drawn in one pass instead of copied one by one.
constexpr uint32_t copiedTilesUpTo = 64;

int roundedCount(const EffectItemNumber& item, const Render::RenderContext& context)
{
    return std::clamp(static_cast<int>(std::lround(item.getValue(context))), 1, 100);
}

// Draws each piece as an object of its own: through the filters after `filter` and the output,
// the object index counting on; the context then stands for no image of its own.
class PieceDrawer {
public:
    PieceDrawer(Render::RenderContext& context, const EffectBase& filter, int pieces)
        : context_(context), filter_(filter)
    {
        context_.num *= pieces;
        context_.index *= pieces;
    }

    void draw(EffectBase::ImagePtr piece, float dx, float dy)
    {
        if (!piece) {
            ++context_.index;
            return;
        }
        Render::RenderContext copy = context_;
        copy.view.x += dx;
        copy.view.y += dy;
        EffectBase::ImagePtr filtered = copy.applyFilterVideo(std::move(piece), &filter_, &context_);
        if (filtered) {
            copy.outputVideo(std::move(filtered));
        }
        ++context_.index;
    }

    void finish(float width, float height)
    {
        context_.individualObject = true;
        context_.procAnchor(width, height);
    }

private:
    Render::RenderContext& context_;
    const EffectBase& filter_;
};

} // namespace

ImageLoop::CommonResource::CommonResource()
{
    wrapShift.loadFromMemory(ImageLoop_wrapShift_ps);
}

EffectBase::ImagePtr ImageLoop::drawShifted(::Media::ResourceBuffer& image, uint32_t width, uint32_t height,
                                            float shiftX, float shiftY) const
{
    auto result = ::Media::ResourceBuffer::create(width, height, image.getFormat());
    int32_t constants[4] = {0, 0, static_cast<int32_t>(image.width), static_cast<int32_t>(image.height)};
    std::memcpy(&constants[0], &shiftX, sizeof(float));
    std::memcpy(&constants[1], &shiftY, sizeof(float));
    auto& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    shaders.setSharedConstants(constants);
    resource->wrapShift.draw(*result, image, &shaders.sharedConstantBuffer(), nullptr);
    return result;
}

EffectBase::ImagePtr ImageLoop::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !resource || image->width == 0 || image->height == 0) {
        return image;
    }
    const int nx = roundedCount(columns, context);
    const int ny = roundedCount(rows, context);
    const uint32_t w = image->width;
    const uint32_t h = image->height;
    // The offsets count in picture sizes; the shader wraps them in pixels.
    const auto shiftX = static_cast<float>(std::fmod(offsetX.getValue(context), 1.0) * w);
    const auto shiftY = static_cast<float>(std::fmod(offsetY.getValue(context), 1.0) * h);
    if (!individual.value) {
        const uint32_t width = std::min<uint32_t>(w * nx, ::Media::ResourceBuffer::maxSize);
        const uint32_t height = std::min<uint32_t>(h * ny, ::Media::ResourceBuffer::maxSize);
        const uint32_t tilesX = (width + w - 1) / w;
        const uint32_t tilesY = (height + h - 1) / h;
        if (tilesX * tilesY == 1 || tilesX * tilesY > copiedTilesUpTo) {
            return drawShifted(*image, width, height, shiftX, shiftY);
        }
        // Every tile shows the same shifted picture: drawn once and copied into place, as a
        // copy costs a fraction of the draw (and the software driver draws tall canvases slowly).
        const ImagePtr tile = drawShifted(*image, w, h, shiftX, shiftY);
        auto result = ::Media::ResourceBuffer::create(width, height, image->getFormat());
        if (!tile->getTexture() || !result->getTexture()) {
            return drawShifted(*image, width, height, shiftX, shiftY);
        }
        for (uint32_t ty = 0; ty < tilesY; ++ty) {
            for (uint32_t tx = 0; tx < tilesX; ++tx) {
                result->placeCopy(*tile, tx * w, ty * h);
            }
        }
        return result;
    }
    const ImagePtr shifted = drawShifted(*image, w, h, shiftX, shiftY);
    PieceDrawer pieces(context, *this, nx * ny);
    for (int i = 0; i < ny; ++i) {
        for (int j = 0; j < nx; ++j) {
            auto piece = ::Media::ResourceBuffer::create(w, h, shifted->getFormat());
            piece->copyRegion(*shifted, 0, 0, w, h);
            pieces.draw(std::move(piece), (j - (nx - 1) / 2.0f) * w, (i - (ny - 1) / 2.0f) * h);
        }
    }
    pieces.finish(static_cast<float>(w * nx), static_cast<float>(h * ny));
    return nullptr;
}

EffectBase::ImagePtr ObjectDivide::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || image->width == 0 || image->height == 0) {
        return image;
    }
    const int nx = roundedCount(columns, context);
    const int ny = roundedCount(rows, context);
    const int width = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    struct Piece {
        ImagePtr image;
        float dx = 0.0f;
        float dy = 0.0f;
    };
    // All pieces are cut before any is drawn: a copy between two draws into the frame ends the
    // frame's render pass, and the software driver drains its rasterizer at each end.
    std::vector<Piece> cut;
    cut.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int r = 0; r < ny; ++r) {
        const int y0 = r * height / ny;
        const int y1 = (r + 1) * height / ny;
        for (int c = 0; c < nx; ++c) {
            const int x0 = c * width / nx;
            const int x1 = (c + 1) * width / nx;
            // More pieces than pixels leave some pieces empty: they still count as objects.
            if (x1 == x0 || y1 == y0) {
                cut.push_back({});
                continue;
            }
            auto piece = ::Media::ResourceBuffer::create(x1 - x0, y1 - y0, image->getFormat());
            piece->copyRegion(*image, x0, y0, x1 - x0, y1 - y0);
            cut.push_back({std::move(piece), ((x1 - x0) - width) / 2.0f + x0, ((y1 - y0) - height) / 2.0f + y0});
        }
    }
    PieceDrawer pieces(context, *this, nx * ny);
    for (Piece& piece : cut) {
        pieces.draw(std::move(piece.image), piece.dx, piece.dy);
    }
    pieces.finish(static_cast<float>(width), static_cast<float>(height));
    return nullptr;
}

EffectBase::ImagePtr TempDraw::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    ::Media::RenderBuffer* frame = context.view.target;
    if (!image || context.offscreen || !frame || frame->width == 0 || frame->height == 0) {
        return image;
    }
    auto drawn = ::Media::ResourceBuffer::create(frame->width, frame->height, image->getFormat());
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    drawn->clear(transparent);
    drawObjectToImage(context, *drawn, image.get());
    // The placement is in the picture now, the output's own position, angle and zoom too: what
    // follows draws it where it stands.
    context.offscreen = true;
    context.dirty = true;
    context.positionApplied = true;
    context.zoomApplied = true;
    Effect::OutputView& view = context.view;
    view.x = view.y = view.z = 0.0f;
    view.rx = view.ry = view.rz = 0.0f;
    view.cx = view.cy = view.cz = 0.0f;
    view.zoomX = view.zoomY = view.zoomZ = 1.0f;
    return drawn;
}

} // namespace Effect
