// Drawing the figures of the figure list into textures through Direct2D.
#include "resource/FigureList.h"

#include "edit/Scene.h"
#include "media/Direct3DService.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "resource/Brush.h"
#include "resource/FigureCache.h"
#include "resource/PathData.h"
#include "resource/ResourceService.h"

#include <algorithm>
#include <bit>

namespace Resource {

namespace {

// A line this wide always fills.
constexpr float filledLine = 65536.0f;
// Round caps and joins.
constexpr size_t roundStroke = 2;

// What every figure's look holds: its colour and its format (0 the pixel format).
void setColorAndFormat(FigureCache::Key& key, const D2D1_COLOR_F& color, int format)
{
    // Two colours that are equal as floats but differ in bits, such as 0.0 and -0.0, get separate
    // entries.
    key.color = {std::bit_cast<uint32_t>(color.r), std::bit_cast<uint32_t>(color.g), std::bit_cast<uint32_t>(color.b),
                 std::bit_cast<uint32_t>(color.a)};
    // Format 0 is resolved to the current pixel format, so a default request and an explicit
    // request for the same format share one entry.
    key.format = format == DXGI_FORMAT_UNKNOWN ? System::Singleton<Media::Direct3DService>::get().pixelFormat : format;
}

} // namespace

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigure(int index, const Edit::Scene* scene, uint32_t width,
                                                                uint32_t height, const D2D1_COLOR_F& color,
                                                                float lineWidth, bool roundCorners) const
{
    const Figure* entry = find(index);
    // An unknown index gives null. A list entry backed by an SVG file is drawn through drawFile
    // inside drawCached.
    return entry ? drawCached(*entry, scene, width, height, {0, 0, width, height}, color, lineWidth, roundCorners, 0)
                 : nullptr;
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createFileFigure(const std::wstring& file, uint32_t width,
                                                                    uint32_t height, const D2D1_COLOR_F& color) const
{
    // The file need not be in the list; it is cached by its own path and stamp.
    return drawFile(file, width, height, color, 0);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigureWindow(int index, const Edit::Scene* scene,
                                                                      uint32_t width, uint32_t height,
                                                                      const FigureWindow& window,
                                                                      const D2D1_COLOR_F& color, float lineWidth,
                                                                      bool roundCorners) const
{
    const Figure* entry = find(index);
    // Only built-in shapes other than the background can be drawn in part; SVG entries and the
    // background give null here.
    if (!entry || !entry->path || entry->kind == Figure::KindBackground) {
        return nullptr;
    }
    return drawCached(*entry, scene, width, height, window, color, lineWidth, roundCorners, 0);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createFigureMask(int index, const Edit::Scene* scene, uint32_t width,
                                                                    uint32_t height) const
{
    const Figure* entry = find(index);
    if (!entry) {
        return nullptr;
    }
    // The huge line width makes the outline fill: a rectangle passes lineWidth * 2 >= w, and other
    // shapes fail lineWidth * 2 < inscribed with round corners off, so drawPath fills them.
    return drawCached(*entry, scene, width, height, {0, 0, width, height}, D2D1::ColorF(0, 0, 0, 1), filledLine, false,
                      System::Singleton<Media::Direct3DService>::get().maskFormat);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::drawCached(const Figure& entry, const Edit::Scene* scene,
                                                              uint32_t width, uint32_t height,
                                                              const FigureWindow& window, const D2D1_COLOR_F& color,
                                                              float lineWidth, bool roundCorners, int format) const
{
    // SVG entries are not keyed here; drawFile builds a key with the file and its stamp.
    if (!entry.path) {
        return drawFile(entry.file, width, height, color, format);
    }
    FigureCache::Key key;
    // The key index is the entry's position, so the entry must be an element of entries_.
    key.index = static_cast<int>(&entry - entries_.data());
    key.width = width;
    key.height = height;
    // The background is drawn at the scene's size whatever size is asked, so the key uses that
    // size too. With a 1920x1080 scene, a 100x100 request is keyed 1920x1080 with window (0, 0,
    // 1920, 1080).
    if (entry.kind == Figure::KindBackground && scene) {
        key.width = static_cast<uint32_t>(std::max(scene->videoWidth, 0));
        key.height = static_cast<uint32_t>(std::max(scene->videoHeight, 0));
    }
    key.window = {window.x, window.y, window.width, window.height};
    if (entry.kind == Figure::KindBackground) {
        key.window = {0, 0, key.width, key.height};
    }
    setColorAndFormat(key, color, format);
    key.lineWidth = std::bit_cast<uint32_t>(lineWidth);
    key.roundCorners = roundCorners;
    // A hit returns the cache's copy, and no Direct2D drawing happens.
    if (auto kept = cache_->find(key)) {
        return kept;
    }
    // The background goes through drawFigure, which applies the same scene size; others draw only
    // the requested window. A null image, for example at zero size, is not kept.
    auto image = entry.kind == Figure::KindBackground
                     ? drawFigure(entry, scene, width, height, color, lineWidth, roundCorners, format)
                     : drawPath(entry, width, height, window, color, lineWidth, roundCorners, format);
    if (image) {
        cache_->keep(key, *image);
    }
    return image;
}

std::unique_ptr<Media::ResourceBuffer> FigureList::drawFile(const std::wstring& file, uint32_t width, uint32_t height,
                                                            const D2D1_COLOR_F& color, int format) const
{
    // A zero size gives null before the file's stamp is read.
    if (width == 0 || height == 0) {
        return nullptr;
    }
    FigureCache::Key key;
    key.index = FigureCache::fileFigure;
    key.file = file;
    key.width = width;
    key.height = height;
    key.window = {0, 0, width, height};
    setColorAndFormat(key, color, format);
    // Read before the drawing, as the drawing stamps its images: a file rewritten meanwhile is
    // kept under its old time, which the next drawing no longer finds, never the old pixels
    // under the new time.
    key.fileStamp = System::FileStamp::read(file);
    // A file with no stamp is drawn each time without the cache.
    if (!key.fileStamp.exists) {
        return Media::SvgDocument::drawToBuffer(file, width, height, color, format);
    }
    if (auto kept = cache_->find(key)) {
        return kept;
    }
    System::StampedFiles imageFiles;
    // The drawing fills imageFiles with the stamped image files it read, so that find drops the
    // entry once any of them changes.
    auto image = Media::SvgDocument::drawToBuffer(file, width, height, color, format, &imageFiles);
    if (image) {
        cache_->keep(key, *image, std::move(imageFiles));
    }
    return image;
}

std::unique_ptr<Media::ResourceBuffer> FigureList::drawFigure(const Figure& entry, const Edit::Scene* scene,
                                                              uint32_t width, uint32_t height,
                                                              const D2D1_COLOR_F& color, float lineWidth,
                                                              bool roundCorners, int format)
{
    // The background's size comes from the scene; a negative scene size becomes 0 and gives null
    // below.
    if (entry.kind == Figure::KindBackground && scene) {
        width = static_cast<uint32_t>(std::max(scene->videoWidth, 0));
        height = static_cast<uint32_t>(std::max(scene->videoHeight, 0));
    }
    if (width == 0 || height == 0) {
        return nullptr;
    }
    if (!entry.path) {
        // File entries drawn this way do not pass through the cache.
        return Media::SvgDocument::drawToBuffer(entry.file, width, height, color, format);
    }
    return drawPath(entry, width, height, {0, 0, width, height}, color, lineWidth, roundCorners, format);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::drawPath(const Figure& entry, uint32_t width, uint32_t height,
                                                            const FigureWindow& window, const D2D1_COLOR_F& color,
                                                            float lineWidth, bool roundCorners, int format)
{
    // Any zero size, of the figure or of the window, gives null.
    if (width == 0 || height == 0 || window.width == 0 || window.height == 0) {
        return nullptr;
    }
    Media::Direct3DService& direct3D = System::Singleton<Media::Direct3DService>::get();
    // The texture covers only the window, not the whole figure.
    auto texture = Media::ResourceBuffer::create(window.width, window.height,
                                                 format == DXGI_FORMAT_UNKNOWN ? direct3D.pixelFormat : format);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const bool whole = window.x == 0 && window.y == 0 && window.width == width && window.height == height;
    const bool rectangle = entry.kind == Figure::KindBackground || entry.kind == Figure::KindRectangle;
    // A line at least half as wide as one side covers the rectangle: with w=100, h=40 and
    // lineWidth 20, 40 >= 40 makes it filled.
    const bool filledRectangle = rectangle && (lineWidth * 2 >= w || lineWidth * 2 >= h);
    if (filledRectangle && whole) {
        const float rgba[4] = {color.r, color.g, color.b, color.a};
        // A filled rectangle over the whole texture needs no Direct2D drawing; clearing to the
        // colour gives the same pixels.
        texture->clear(rgba);
        return texture;
    }
    const float transparent[4] = {0, 0, 0, 0};
    // The shape covers only part of the texture, so the rest must start transparent.
    texture->clear(transparent);
    // The window's origin moves the shape; whole pixels keep its edges as in the whole picture.
    const float left = -static_cast<float>(window.x);
    const float top = -static_cast<float>(window.y);
    // A circle is drawn one pixel smaller, half a pixel in, so its edge stays inside.
    const bool circle = entry.kind == Figure::KindCircle;
    const float offset = circle ? 0.5f : 0.0f;
    // For w=100, the circle's box is 99 wide, starting at 0.5.
    const float boxWidth = circle ? w - 1 : w;
    const float boxHeight = circle ? h - 1 : h;
    const float ratio = entry.path->getInnerRatio();
    {
        // The block ends the draw scope and the surface before the texture is returned.
        Media::RenderTargetDirect3D surface(*texture, Media::RenderTargetDirect3D::Edges::smoothed);
        const Media::RenderTargetDirect3D::DrawScope scope(surface);
        ID2D1RenderTarget* target = surface.get();
        const auto brush = ColorBrush::create(target, color);
        // With ratio 0.5 and a 100x100 box, inscribed is 50; a lineWidth of 10 then strokes (20 <
        // 50) with inset 20, at 10 in and 80 across.
        const float inscribed = std::min(ratio * boxWidth, ratio * boxHeight);
        // A tenth of a pixel of the bitmap drawn into.
        const float tolerance = 0.1f / float(surface.multiple());
        if (filledRectangle) {
            // Inside a window the rectangle is filled at the full figure's place, shifted by the
            // window's origin.
            target->FillRectangle(D2D1::RectF(left, top, left + w, top + h), brush.Get());
        } else if (ratio > 0 && (roundCorners || lineWidth * 2 < inscribed)) {
            const float line = std::min(lineWidth, inscribed);
            const float inset = line / ratio;
            const auto geometry = entry.path->createFlatGeometry(left + inset / 2 + offset, top + inset / 2 + offset,
                                                                 boxWidth - inset, boxHeight - inset, tolerance);
            // Without round corners a null style gives Direct2D's default flat caps and miter
            // joins.
            ID2D1StrokeStyle* style =
                roundCorners ? System::Singleton<Resource::ResourceService>::get().strokeStyles.get(roundStroke)
                             : nullptr;
            target->DrawGeometry(geometry.Get(), brush.Get(), line, style);
        } else {
            // Thick lines and shapes without an inner ratio are filled whole.
            const auto geometry =
                entry.path->createFlatGeometry(left + offset, top + offset, boxWidth, boxHeight, tolerance);
            target->FillGeometry(geometry.Get(), brush.Get());
        }
    }
    return texture;
}

} // namespace Resource
