#include "media/ColorGlyph.h"

#include "system/Log.h"

#include <wrl/client.h>

#include <atomic>
#include <cstdint>

namespace Media {

namespace {

// A font table read through the face, released when done.
class FontTable {
public:
    FontTable(IDWriteFontFace* face, UINT32 tag) : face(face)
    {
        BOOL exists = FALSE;
        if (FAILED(face->TryGetFontTable(tag, &data, &size, &context, &exists)) || !exists) {
            data = nullptr;
            size = 0;
        }
    }
    ~FontTable()
    {
        if (data) {
            face->ReleaseFontTable(context);
        }
    }
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    // Big-endian numbers; 0 past the end, which the callers check against first.
    uint32_t u16(size_t at) const
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        return at + 2 <= size ? uint32_t(bytes[at]) << 8 | bytes[at + 1] : 0;
    }
    uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(data); }

    IDWriteFontFace* face;
    const void* data = nullptr;
    UINT32 size = 0;
    void* context = nullptr;
};

// The glyph's layers from the font's own COLR (version 0) and CPAL tables, palette 0, for a
// DirectWrite that translates no colour glyphs (Wine's answers DWRITE_E_NOCOLOR). Every offset
// and count is checked against the tables' sizes.
std::vector<ColorGlyphLayer> readColorTables(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place)
{
    const FontTable colr(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'O', 'L', 'R'));
    const FontTable cpal(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'P', 'A', 'L'));
    if (colr.size < 14 || cpal.size < 12) {
        return {};
    }
    const uint32_t baseCount = colr.u16(2), baseOffset = colr.u32(4), layerOffset = colr.u32(8),
                   layerCount = colr.u16(12);
    if (uint64_t(baseOffset) + uint64_t(baseCount) * 6 > colr.size ||
        uint64_t(layerOffset) + uint64_t(layerCount) * 4 > colr.size) {
        return {};
    }
    const uint32_t entries = cpal.u16(2), palettes = cpal.u16(4), records = cpal.u16(6), recordOffset = cpal.u32(8);
    if (palettes == 0 || uint64_t(recordOffset) + uint64_t(records) * 4 > cpal.size) {
        return {};
    }
    const uint32_t firstRecord = cpal.u16(12);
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
    if (low >= baseCount || colr.u16(baseOffset + low * 6) != glyph) {
        return {};
    }
    const uint32_t first = colr.u16(baseOffset + low * 6 + 2), count = colr.u16(baseOffset + low * 6 + 4);
    std::vector<ColorGlyphLayer> layers;
    for (uint32_t i = first; i < first + count && i < layerCount; ++i) {
        const uint32_t at = layerOffset + i * 4;
        ColorGlyphLayer layer;
        layer.outline = GlyphOutline::fromFontFace(face, emSize, uint16_t(colr.u16(at)), place);
        const uint32_t entry = colr.u16(at + 2);
        layer.textColor = entry == 0xFFFF;
        if (!layer.textColor) {
            if (entry >= entries || firstRecord + entry >= records) {
                return {};
            }
            const uint8_t* bgra = cpal.bytes() + recordOffset + (firstRecord + entry) * 4;
            layer.color = D2D1::ColorF(bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, bgra[3] / 255.0f);
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

} // namespace

std::vector<ColorGlyphLayer> translateColorGlyph(IDWriteFactory4* factory, IDWriteFontFace* face, float emSize,
                                                 uint16_t glyph, float advance, const char* place)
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
        return readColorTables(face, emSize, glyph, place);
    }
    std::vector<ColorGlyphLayer> layers;
    BOOL more = FALSE;
    while (SUCCEEDED(runs->MoveNext(&more)) && more) {
        const DWRITE_COLOR_GLYPH_RUN1* layer = nullptr;
        if (FAILED(runs->GetCurrentRun(&layer)) || layer == nullptr) {
            return {};
        }
        // Outline layers; NONE is what an enumerator of the older interface says of them.
        if (layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_COLR &&
            layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_NONE &&
            layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_TRUETYPE &&
            layer->glyphImageFormat != DWRITE_GLYPH_IMAGE_FORMATS_CFF) {
            static std::atomic_flag logged;
            if (!logged.test_and_set()) {
                System::Log::warn(place, "colour glyphs in SVG or bitmap form are drawn as plain outlines");
            }
            return {};
        }
        const DWRITE_GLYPH_RUN& glyphs = layer->glyphRun;
        float pen = layer->baselineOriginX;
        for (UINT32 i = 0; i < glyphs.glyphCount; ++i) {
            ColorGlyphLayer part;
            part.outline =
                GlyphOutline::fromFontFace(glyphs.fontFace, glyphs.fontEmSize, glyphs.glyphIndices[i], place);
            const float dx = pen + (glyphs.glyphOffsets ? glyphs.glyphOffsets[i].advanceOffset : 0.0f);
            const float dy =
                layer->baselineOriginY - (glyphs.glyphOffsets ? glyphs.glyphOffsets[i].ascenderOffset : 0.0f);
            for (GlyphOutline::Figure& figure : part.outline.figures) {
                for (GlyphOutline::Point& point : figure.points) {
                    point.x += dx;
                    point.y += dy;
                }
            }
            part.textColor = layer->paletteIndex == 0xFFFF;
            part.color = layer->runColor;
            layers.push_back(std::move(part));
            pen += glyphs.glyphAdvances ? glyphs.glyphAdvances[i] : 0.0f;
        }
    }
    return layers;
}

} // namespace Media
