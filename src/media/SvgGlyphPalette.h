#pragma once

#include "media/ColorGlyphTables.h"
#include "media/SvgXml.h"

#include <optional>
#include <string>
#include <string_view>

// No Windows header here, as in the table readers: the glyph's document is outside input.
namespace Media {

// An SVG glyph's colours from its font's palette: each "var(--colorN, fallback)" of an attribute
// or a style declaration becomes entry N of the CPAL table's first palette, else its fallback. A
// value with neither is dropped with the attribute of its name, so that the element inherits, as
// CSS has it for a value that cannot be computed.
void applyGlyphPalette(SvgXmlElement& element, FontTableBytes cpal);

// One value with its variables replaced; nothing when one of them has neither an entry nor a
// fallback, or is not closed.
std::optional<std::string> resolvePaletteVariables(std::string_view value, FontTableBytes cpal);

} // namespace Media
