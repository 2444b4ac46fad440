#pragma once

#include "media/GlyphRaster.h"

#include <d2d1_1.h>
#include <dwrite_3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Media {

class SvgDocument;

// One layer of a colour glyph: an outline filled with one colour, drawn over the layers before it.
struct ColorGlyphLayer {
    GlyphOutline outline;
    D2D1_COLOR_F color{};
    // The layer takes the text's own colour (palette entry 0xFFFF) instead of `color`.
    bool textColor = false;
};

// A bitmap or SVG glyph reaching further from its origin than this many ems is a broken font.
inline constexpr float maxColorGlyphReach = 4.0f;

// A colour glyph that is a picture (a bitmap glyph, or an SVG glyph drawn for one place):
// premultiplied B, G, R, A pixels, rows top down, stretched over `box`.
struct ColorGlyphPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // In pixels at the em size, from the glyph's origin on the baseline, y down.
    D2D1_RECT_F box{};
};

// An SVG glyph, drawn where it is placed (drawSvgGlyph).
struct ColorGlyphSvg {
    std::shared_ptr<const SvgDocument> document;
    // From the document's user space to pixels at the em size, origin on the baseline.
    D2D1_MATRIX_3X2_F transform{};
    // The document's viewport (the em square in its user space) and the box, in pixels at the em
    // size, that the font says its glyphs stay inside.
    float viewportWidth = 0, viewportHeight = 0;
    D2D1_RECT_F reach{};
};

// What a glyph draws in colour: outline layers, a picture or an SVG glyph; nothing for a plain
// glyph.
struct ColorGlyph {
    std::vector<ColorGlyphLayer> layers;
    std::optional<ColorGlyphPicture> picture;
    std::optional<ColorGlyphSvg> svg;

    bool empty() const { return layers.empty() && !picture && !svg; }
};

// The colours of one glyph at em size, as DirectWrite translates the glyph (TranslateColorGlyphRun,
// palette 0). Where it translates nothing (Wine's answers DWRITE_E_NOCOLOR), and for a layer that
// is an SVG or bitmap glyph, from the font's own tables read here: COLR and CPAL, the SVG table,
// then the bitmaps of CBLC/CBDT and sbix (the strike for the size, scaled to it). A table that
// does not hold together gives nothing, logged once a process.
ColorGlyph translateColorGlyph(IDWriteFactory4* factory, IDWriteFontFace* face, float emSize, uint16_t glyph,
                               float advance, const char* place);

} // namespace Media
