#pragma once

#include "resource/FontFace.h"

#include <cstdint>

namespace Resource {

// Metrics of one glyph in pixels at the face's size.
struct GlyphInfo {
    float advance = 0;
    float verticalAdvance = 0;
    float offsetX = 0;
    float offsetY = 0;
    float leftBearing = 0;
    float rightBearing = 0;
    float topBearing = 0;
    float bottomBearing = 0;
    // The negated bearing where the ink leaves the advance box, else 0.
    float leftOverhang = 0;
    float rightOverhang = 0;
    float topOverhang = 0;
    float bottomOverhang = 0;
    char32_t character = 0;
    UINT16 index = 0;
    DWRITE_GLYPH_METRICS design{};
};

// A font face that looks up single glyphs, upright or in their vertical forms.
class FontGlyph : public FontFace {
public:
    void setGlyph(char32_t character, GlyphInfo& glyph) const;
    void setGlyphVertical(char32_t character, GlyphInfo& glyph) const;

private:
    void readMetrics(GlyphInfo& glyph, const char* place) const;
};

} // namespace Resource
