/*
 * Fills a GlyphInfo for one character from the face's design metrics, scaled to pixels, either
 * upright or in the font's vertical form. Both setters look up the glyph index, then share
 * readMetrics, which also fills in an advance from the hhea and hmtx tables when DirectWrite
 * reports none. Upright glyphs record how far their ink passes the advance box; vertical glyphs
 * instead get an offset that centres them on the column.
 */
#include "resource/FontGlyph.h"

#include "media/FontTable.h"
#include "system/Exception.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Resource {

namespace {

// A character the font lacks yields glyph index 0; only a failed call throws.
UINT16 glyphIndex(IDWriteFontFace1* face, char32_t character, const char* place)
{
    const UINT32 codePoint = character;
    UINT16 index = 0;
    const HRESULT hr = face->GetGlyphIndicesW(&codePoint, 1, &index);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("fontFace->GetGlyphIndicesW", place, hr);
    }
    return index;
}

// Only a negative bearing counts, e.g. a bearing of -3 gives an overhang of 3 and a bearing of 2
// gives 0.
float overhang(float bearing)
{
    return bearing < 0 ? -bearing : 0.0f;
}

// The glyph's advance and left side bearing from the font's hhea and hmtx tables; nothing when
// they do not hold them.
std::optional<std::pair<UINT32, INT32>> horizontalMetrics(IDWriteFontFace* face, UINT16 glyph)
{
    const Media::FontTable hhea(face, DWRITE_MAKE_OPENTYPE_TAG('h', 'h', 'e', 'a'));
    const Media::FontTable hmtx(face, DWRITE_MAKE_OPENTYPE_TAG('h', 'm', 't', 'x'));
    const Media::FontTableBytes& metrics = hmtx.bytes();
    // Offset 34 of hhea is numberOfHMetrics, the count of full four-byte (advance, bearing)
    // records at the start of hmtx.
    const uint32_t longMetrics = hhea.bytes().u16(34);
    // With no long records, or an hmtx too short for them, the font's own metrics cannot be read.
    if (longMetrics == 0 || !metrics.holds(0, uint64_t(longMetrics) * 4)) {
        return std::nullopt;
    }
    // Glyphs past the last long record reuse its advance, e.g. with 10 records glyph 15 reads the
    // advance at byte 36.
    const uint32_t advance = metrics.u16((std::min<uint64_t>(glyph, longMetrics - 1)) * 4);
    // Later glyphs have only a two-byte bearing after the long records, e.g. with 10 records glyph
    // 15 reads its bearing at 40 + 5 * 2 = 50.
    const uint64_t bearingAt =
        glyph < longMetrics ? uint64_t(glyph) * 4 + 2 : uint64_t(longMetrics) * 4 + (uint64_t(glyph) - longMetrics) * 2;
    // A bearing outside the table falls back to 0 while the advance is kept.
    return std::pair<UINT32, INT32>(advance, metrics.holds(bearingAt, 2) ? metrics.s16(bearingAt) : 0);
}

} // namespace

void FontGlyph::readMetrics(GlyphInfo& glyph, const char* place) const
{
    // FALSE asks for upright (not sideways) metrics.
    const HRESULT hr = face->GetDesignGlyphMetrics(&glyph.index, 1, &glyph.design, FALSE);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("fontFace->GetDesignGlyphMetrics", place, hr);
    }
    // Wine's DirectWrite measures a glyph by its outline: a bitmap font's glyphs (colour emoji),
    // which have none, come back with no advance. Their advance is the font's own.
    if (glyph.design.advanceWidth == 0) {
        if (const auto own = horizontalMetrics(face.Get(), glyph.index); own && own->first > 0) {
            glyph.design.advanceWidth = own->first;
            glyph.design.leftSideBearing = own->second;
            glyph.design.rightSideBearing = INT32(own->first) - own->second;
            if (glyph.design.advanceHeight == 0) {
                DWRITE_FONT_METRICS1 font{};
                face->GetMetrics(&font);
                // A missing vertical advance is filled in from the font's ascent plus descent,
                // with the vertical origin at the ascent.
                glyph.design.advanceHeight = UINT32(font.ascent) + font.descent;
                glyph.design.verticalOriginY = INT32(font.ascent);
            }
        }
    }
    const DWRITE_GLYPH_METRICS& m = glyph.design;
    glyph.advance = float(m.advanceWidth) * scale;
    glyph.verticalAdvance = float(m.advanceHeight) * scale;
    glyph.leftBearing = float(m.leftSideBearing) * scale;
    glyph.rightBearing = float(m.rightSideBearing) * scale;
    glyph.topBearing = float(m.topSideBearing) * scale;
    glyph.bottomBearing = float(m.bottomSideBearing) * scale;
}

void FontGlyph::setGlyph(char32_t character, GlyphInfo& glyph) const
{
    constexpr const char* place = "Resource::FontGlyph::setGlyph";
    glyph.character = character;
    glyph.index = glyphIndex(face.Get(), character, place);
    readMetrics(glyph, place);
    glyph.leftOverhang = overhang(glyph.leftBearing);
    glyph.rightOverhang = overhang(glyph.rightBearing);
    glyph.topOverhang = overhang(glyph.topBearing);
    glyph.bottomOverhang = overhang(glyph.bottomBearing);
    glyph.offsetX = 0;
    glyph.offsetY = 0;
}

void FontGlyph::setGlyphVertical(char32_t character, GlyphInfo& glyph) const
{
    constexpr const char* place = "Resource::FontGlyph::setGlyphVertical";
    glyph.character = character;
    const UINT16 upright = glyphIndex(face.Get(), character, place);
    // The upright index is swapped for the font's vertical variant; glyph.index ends up holding
    // the variant.
    HRESULT hr = face->GetVerticalGlyphVariants(1, &upright, &glyph.index);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("fontFace->GetVerticalGlyphVariants", place, hr);
    }
    readMetrics(glyph, place);
    // Vertical glyphs are placed by their offsets, so no overhang is recorded.
    glyph.leftOverhang = glyph.rightOverhang = glyph.topOverhang = glyph.bottomOverhang = 0;
    // Centres the glyph across the column, e.g. an advance of 20 shifts it left by 10.
    glyph.offsetX = -glyph.advance / 2;
    glyph.offsetY = float(glyph.design.verticalOriginY) * scale;
}

} // namespace Resource
