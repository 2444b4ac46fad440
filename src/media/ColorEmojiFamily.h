#pragma once

#include <dwrite.h>

#include <string>

namespace Media {

class FontManager;

// The registered family that draws emoji in colour: of the families whose fonts hold colour glyph
// tables (COLR, SVG, CBDT or sbix), the one with the most of a few common emoji; empty when there
// is none. Looked up once for a register (it is filled once, at start-up). Any thread.
std::wstring colorEmojiFamily(const FontManager& fonts);

// The face holds colour glyph tables.
bool hasColorGlyphTables(IDWriteFontFace* face);

// A character a text shows as an emoji, in colour where a font has it so: the pictographs from
// U+1F000 on, and any character asked for in emoji form (followed by U+FE0F).
bool isEmojiCharacter(char32_t character, char32_t next);

} // namespace Media
