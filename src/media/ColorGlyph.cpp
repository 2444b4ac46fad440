/*
 * Turns one glyph into the colour layers, picture or SVG glyph that ColorGlyph carries.
 * translateColorGlyph asks DirectWrite first and walks its layer runs, moving each outline by the
 * run's baseline origin, offsets and advances. When DirectWrite answers anything but S_OK,
 * readFontColors reads the font's tables in a fixed order: COLR with CPAL, then SVG, then the
 * bitmaps of CBLC/CBDT or sbix. It stops at the first of these that gives something. Bitmap
 * pictures always end as premultiplied words, and a picture that cannot be used is warned about at
 * most once a process through one shared flag.
 */
#include "media/ColorGlyph.h"

#include "media/ColorGlyphSvg.h"
#include "media/FontTable.h"
#include "media/ImageService.h"
#include "system/Log.h"

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Media {

namespace {

// The glyph's layers from the font's own COLR (version 0) and CPAL tables, palette 0, for a
// DirectWrite that translates no colour glyphs (Wine's answers DWRITE_E_NOCOLOR). Every offset
// and count is checked against the tables' sizes.
std::vector<ColorGlyphLayer> readColorTables(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place)
{
    const FontTable colrTable(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'O', 'L', 'R'));
    const FontTable cpalTable(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'P', 'A', 'L'));
    const FontTableBytes& colr = colrTable.bytes();
    const FontTableBytes& cpal = cpalTable.bytes();
    // The 14 bytes hold the version, the base record count, both offsets and the layer count read
    // next; a shorter table has no layers.
    if (colr.size < 14) {
        return {};
    }
    const uint32_t baseCount = colr.u16(2), baseOffset = colr.u32(4), layerOffset = colr.u32(8),
                   layerCount = colr.u16(12);
    // Base records are 6 bytes and layer records 4, and both spans are summed in 64 bits so that a
    // large offset cannot wrap below the size. Example: baseOffset 14 with 3 records needs 32
    // bytes.
    if (uint64_t(baseOffset) + uint64_t(baseCount) * 6 > colr.size ||
        uint64_t(layerOffset) + uint64_t(layerCount) * 4 > colr.size) {
        return {};
    }
    // Base glyph records are sorted by glyph: a binary search.
    uint32_t low = 0, high = baseCount;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        const uint32_t id = colr.u16(baseOffset + middle * 6);
        if (id == glyph) {
            low = middle;
            high = middle;
            break;
        }
        if (id < glyph) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // After the loop low is the match or the place where the glyph would go; an empty table, or a
    // glyph above every record, leaves low at baseCount.
    if (low >= baseCount || colr.u16(baseOffset + low * 6) != glyph) {
        return {};
    }
    const uint32_t first = colr.u16(baseOffset + low * 6 + 2), count = colr.u16(baseOffset + low * 6 + 4);
    std::vector<ColorGlyphLayer> layers;
    // Layers past layerCount are cut off rather than refused: a record with first 5 and count 4 in
    // a table of 7 layers gives layers 5 and 6.
    for (uint32_t i = first; i < first + count && i < layerCount; ++i) {
        const uint32_t at = layerOffset + i * 4;
        ColorGlyphLayer layer;
        layer.outline = GlyphOutline::fromFontFace(face, emSize, uint16_t(colr.u16(at)), place);
        const uint32_t entry = colr.u16(at + 2);
        // 0xFFFF names no palette entry but the text's colour, so it is not looked up.
        layer.textColor = entry == 0xFFFF;
        if (!layer.textColor) {
            const std::optional<PaletteColor> color = findPaletteColor(cpal, entry);
            // One layer whose colour is not found drops every layer, so readFontColors goes on to
            // the SVG and bitmap tables.
            if (!color) {
                return {};
            }
            layer.color =
                D2D1::ColorF(color->red / 255.0f, color->green / 255.0f, color->blue / 255.0f, color->alpha / 255.0f);
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

// Pictures of bitmap glyphs past this side are refused before they are decoded: an emoji strike
// is a few hundred pixels.
constexpr uint32_t maxPictureSide = 4096;

void warnBitmapOnce(std::atomic_flag& said, const char* place, const char* what)
{
    // test_and_set answers the old value, so only the first caller to set the flag writes the
    // warning.
    if (!said.test_and_set()) {
        System::Log::warn(place, what);
    }
}

// The words of uncompressed B, G, R, A bytes. A colour above its alpha is no premultiplied colour:
// it is cut to the alpha, so that nothing after (an unpremultiplied colour) goes past 1.
std::vector<uint32_t> premultipliedPixels(std::string_view bytes)
{
    // Trailing bytes short of a whole pixel are ignored.
    std::vector<uint32_t> pixels(bytes.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto byte = [&](size_t at) { return uint32_t(uint8_t(bytes[i * 4 + at])); };
        const uint32_t alpha = byte(3);
        // Example: B 200, G 10, R 50 with alpha 128 becomes B 128, G 10, R 50, alpha 128, packed
        // with blue in the low byte and alpha in the high one.
        pixels[i] =
            std::min(byte(0), alpha) | std::min(byte(1), alpha) << 8 | std::min(byte(2), alpha) << 16 | alpha << 24;
    }
    return pixels;
}

// The glyph's bitmap from CBLC/CBDT, else from sbix, decoded and placed at the em size.
std::optional<ColorGlyphPicture> readBitmapGlyph(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place)
{
    std::optional<GlyphBitmap> bitmap;
    const FontTable cblc(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'L', 'C'));
    const FontTable cbdt(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'D', 'T'));
    const FontTable sbix(face, DWRITE_MAKE_OPENTYPE_TAG('s', 'b', 'i', 'x'));
    if (cblc.bytes().size > 0) {
        bitmap = findCbdtGlyph(cblc.bytes(), cbdt.bytes(), glyph, emSize);
    }
    // sbix is tried only when CBLC is empty or gives no bitmap for this glyph.
    if (!bitmap && sbix.bytes().size > 0) {
        bitmap = findSbixGlyph(sbix.bytes(), face->GetGlyphCount(), glyph, emSize);
    }
    if (!bitmap) {
        return std::nullopt;
    }
    static std::atomic_flag unreadable;
    ColorGlyphPicture picture;
    // Raw B, G, R, A bitmaps take their size from the bitmap record; every other type goes to the
    // image decoder, limited to maxPictureSide a side.
    if (bitmap->type == GlyphBitmap::Type::bgra) {
        picture.width = bitmap->width;
        picture.height = bitmap->height;
        picture.pixels = premultipliedPixels(bitmap->picture);
    } else {
        try {
            ImageService::Pixels decoded =
                ImageService::get().decodeFromMemory(bitmap->picture.data(), bitmap->picture.size(), maxPictureSide);
            picture.width = decoded.width;
            picture.height = decoded.height;
            picture.pixels = std::move(decoded.pixels);
        } catch (const std::exception&) {
            warnBitmapOnce(unreadable, place, "a bitmap colour glyph's picture cannot be read; drawn as its outline");
            return std::nullopt;
        }
    }
    // The strike's ppem is scaled to the asked em size. Example: a 136 ppem strike at em size 34
    // scales by 0.25, so a 136-pixel picture covers 34 pixels.
    const float scaleX = emSize / bitmap->ppemX, scaleY = emSize / bitmap->ppemY;
    // A bottom-left corner puts y at the picture's bottom edge, so the top is found by subtracting
    // the height.
    const float top = bitmap->corner == GlyphBitmap::Corner::topLeft ? bitmap->y : bitmap->y - float(picture.height);
    picture.box = {bitmap->x * scaleX, top * scaleY, (bitmap->x + float(picture.width)) * scaleX,
                   (top + float(picture.height)) * scaleY};
    const float reach = maxColorGlyphReach * emSize;
    // Written with ! so that a NaN edge is refused too. Example: at em size 20 the reach is 80, so
    // a box whose right edge is 90 is refused.
    if (!(std::max({-picture.box.left, -picture.box.top, picture.box.right, picture.box.bottom}) <= reach)) {
        warnBitmapOnce(unreadable, place, "a bitmap colour glyph's picture cannot be read; drawn as its outline");
        return std::nullopt;
    }
    return picture;
}

// The glyph in the font's own tables: COLR layers, an SVG glyph, a bitmap glyph.
ColorGlyph readFontColors(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place)
{
    ColorGlyph result;
    result.layers = readColorTables(face, emSize, glyph, place);
    // The SVG table is read only when COLR gave no layers, and the bitmaps only when neither gave
    // anything.
    if (result.layers.empty()) {
        result.svg = readSvgGlyph(face, emSize, glyph, place);
    }
    if (result.layers.empty() && !result.svg) {
        result.picture = readBitmapGlyph(face, emSize, glyph, place);
    }
    return result;
}

} // namespace

ColorGlyph translateColorGlyph(IDWriteFactory4* factory, IDWriteFontFace* face, float emSize, uint16_t glyph,
                               float advance, const char* place)
{
    const DWRITE_GLYPH_OFFSET offset{};
    const DWRITE_GLYPH_RUN run{face, emSize, 1, &glyph, &advance, &offset, FALSE, 0};
    const DWRITE_GLYPH_IMAGE_FORMATS formats =
        DWRITE_GLYPH_IMAGE_FORMATS(DWRITE_GLYPH_IMAGE_FORMATS_COLR | DWRITE_GLYPH_IMAGE_FORMATS_SVG |
                                   DWRITE_GLYPH_IMAGE_FORMATS_PNG | DWRITE_GLYPH_IMAGE_FORMATS_JPEG |
                                   DWRITE_GLYPH_IMAGE_FORMATS_TIFF | DWRITE_GLYPH_IMAGE_FORMATS_PREMULTIPLIED_B8G8R8A8);
    Microsoft::WRL::ComPtr<IDWriteColorGlyphRunEnumerator1> runs;
    // Only exactly S_OK has layers; otherwise the font's own tables are read.
    if (factory->TranslateColorGlyphRun({0.0f, 0.0f}, &run, nullptr, formats, DWRITE_MEASURING_MODE_NATURAL, nullptr, 0,
                                        &runs) != S_OK) {
        return readFontColors(face, emSize, glyph, place);
    }
    ColorGlyph result;
    BOOL more = FALSE;
    // A failing MoveNext ends the walk, keeping the layers gathered so far.
    while (SUCCEEDED(runs->MoveNext(&more)) && more) {
        const DWRITE_COLOR_GLYPH_RUN1* layer = nullptr;
        if (FAILED(runs->GetCurrentRun(&layer)) || layer == nullptr) {
            // A run that cannot be fetched drops every layer already gathered as well.
            return {};
        }
        const DWRITE_GLYPH_RUN& glyphs = layer->glyphRun;
        // An SVG or bitmap layer is the whole glyph; its pictures are read from the font here.
        if (layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_COLR &&
            layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_NONE &&
            layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_TRUETYPE &&
            layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_CFF) {
            // Only the first glyph of such a run is read, so a run without a glyph or without a
            // face gives nothing.
            if (glyphs.glyphCount == 0 || glyphs.fontFace == nullptr) {
                return {};
            }
            ColorGlyph picture;
            if (layer->glyphImageFormat == DWRITE_GLYPH_IMAGE_FORMATS_SVG) {
                picture.svg = readSvgGlyph(glyphs.fontFace, glyphs.fontEmSize, glyphs.glyphIndices[0], place);
            } else {
                picture.picture = readBitmapGlyph(glyphs.fontFace, glyphs.fontEmSize, glyphs.glyphIndices[0], place);
            }
            // The picture replaces any outline layers gathered from earlier runs.
            return picture;
        }
        // Glyphs within a run sit side by side from the run's baseline origin, and each is also
        // moved by its own offsets.
        float pen = layer->baselineOriginX;
        for (UINT32 i = 0; i < glyphs.glyphCount; ++i) {
            ColorGlyphLayer part;
            part.outline =
                GlyphOutline::fromFontFace(glyphs.fontFace, glyphs.fontEmSize, glyphs.glyphIndices[i], place);
            const float dx = pen + (glyphs.glyphOffsets ? glyphs.glyphOffsets[i].advanceOffset : 0.0f);
            // ascenderOffset moves a glyph up, so it is subtracted from the baseline's y.
            const float dy =
                layer->baselineOriginY - (glyphs.glyphOffsets ? glyphs.glyphOffsets[i].ascenderOffset : 0.0f);
            for (GlyphOutline::Figure& figure : part.outline.figures) {
                for (GlyphOutline::Point& point : figure.points) {
                    point.x += dx;
                    point.y += dy;
                }
            }
            // The run's colour is kept even for a text-coloured layer; textColor decides which of
            // the two is drawn.
            part.textColor = layer->paletteIndex == 0xFFFF;
            part.color = layer->runColor;
            result.layers.push_back(std::move(part));
            // Without an advance array every glyph of the run stays at the same pen position.
            pen += glyphs.glyphAdvances ? glyphs.glyphAdvances[i] : 0.0f;
        }
    }
    return result;
}

} // namespace Media
