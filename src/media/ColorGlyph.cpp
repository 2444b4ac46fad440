#include "media/ColorGlyph.h"

#include "system/Log.h"

#include <wrl/client.h>

#include <atomic>

namespace Media {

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
    // Only exactly S_OK has layers; DWRITE_E_NOCOLOR is the plain glyph of most fonts.
    if (factory->TranslateColorGlyphRun({0.0f, 0.0f}, &run, nullptr, formats, DWRITE_MEASURING_MODE_NATURAL, nullptr, 0,
                                        &runs) != S_OK) {
        return {};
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
