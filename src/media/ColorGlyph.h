#pragma once

#include "media/GlyphRaster.h"

#include <d2d1_1.h>
#include <dwrite_3.h>

#include <cstdint>
#include <vector>

namespace Media {

// One layer of a colour glyph: an outline filled with one colour, drawn over the layers before it.
struct ColorGlyphLayer {
    GlyphOutline outline;
    D2D1_COLOR_F color{};
    // The layer takes the text's own colour (palette entry 0xFFFF) instead of `color`.
    bool textColor = false;
};

// The colour layers of one glyph at em size, origin on the baseline at (0, 0), as DirectWrite
// translates the glyph (TranslateColorGlyphRun, palette 0); where it translates nothing (Wine 8
// does not for COLR fonts), from the font's COLR and CPAL tables read here. Empty when the glyph has
// no colour, and
// when its colour comes in a form drawn here only as the plain outline (SVG or bitmap glyphs):
// that is logged once a process.
std::vector<ColorGlyphLayer> translateColorGlyph(IDWriteFactory4* factory, IDWriteFontFace* face, float emSize,
                                                 uint16_t glyph, float advance, const char* place);

} // namespace Media
