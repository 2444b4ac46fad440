#include "resource/FontGlyph.h"

#include "system/Exception.h"

namespace Resource {

namespace {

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

float overhang(float bearing)
{
    return bearing < 0 ? -bearing : 0.0f;
}

} // namespace

void FontGlyph::readMetrics(GlyphInfo& glyph, const char* place) const
{
    const HRESULT hr = face->GetDesignGlyphMetrics(&glyph.index, 1, &glyph.design, FALSE);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("fontFace->GetDesignGlyphMetrics", place, hr);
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
    HRESULT hr = face->GetVerticalGlyphVariants(1, &upright, &glyph.index);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("fontFace->GetVerticalGlyphVariants", place, hr);
    }
    readMetrics(glyph, place);
    glyph.leftOverhang = glyph.rightOverhang = glyph.topOverhang = glyph.bottomOverhang = 0;
    glyph.offsetX = -glyph.advance / 2;
    glyph.offsetY = float(glyph.design.verticalOriginY) * scale;
}

} // namespace Resource
