#pragma once

#include "media/ColorGlyph.h"

#include <dwrite.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Media {

struct SvgXmlElement;

// The glyph's document from the font's SVG table, cut down to the glyph's element (id "glyphN")
// and the definitions it may refer to, its palette variables given the colours of the font's
// first palette; nothing when the font has none for the glyph, or when the document cannot be
// read (logged once a process).
std::optional<ColorGlyphSvg> readSvgGlyph(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place);

// The part of a document that draws glyph `id`: the element and its ancestors, and the elements
// that only define what others refer to; images other than embedded data are dropped, as a font
// must not read files. Nothing when no element has the id.
std::optional<SvgXmlElement> cutSvgGlyph(const SvgXmlElement& root, std::string_view id);

// The SVG glyph drawn with its origin at (x, y) of a target, the target's whole pixels from
// (left, top), width x height of them; its box is those pixels.
ColorGlyphPicture drawSvgGlyph(const ColorGlyphSvg& svg, float x, float y, int left, int top, uint32_t width,
                               uint32_t height);

} // namespace Media
