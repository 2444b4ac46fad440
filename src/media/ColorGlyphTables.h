#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// No Windows header here: the font tables are outside input, and these readers build natively
// for fuzzing.
namespace Media {

// The bytes of one font table, read big-endian; a read past the end gives 0, so every offset is
// checked with `holds` before its bytes mean anything.
struct FontTableBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool holds(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    uint32_t u8(uint64_t at) const { return holds(at, 1) ? data[at] : 0; }
    uint32_t u16(uint64_t at) const { return holds(at, 2) ? uint32_t(data[at]) << 8 | data[at + 1] : 0; }
    uint32_t u32(uint64_t at) const { return u16(at) << 16 | u16(at + 2); }
    int32_t s8(uint64_t at) const { return int8_t(uint8_t(u8(at))); }
    int32_t s16(uint64_t at) const { return int16_t(uint16_t(u16(at))); }
};

// A bitmap glyph: its picture inside the table and where it goes, in the pixels of its strike
// (`ppemX` x `ppemY` pixels an em), from the glyph's origin on the baseline, y down.
struct GlyphBitmap {
    // An encoded picture, or `bgra`: `height` rows of `width` premultiplied B, G, R, A pixels.
    enum class Type { png, jpeg, tiff, bgra };
    // Which corner of the picture lies at (x, y): CBDT gives the top-left, sbix the bottom-left.
    enum class Corner { topLeft, bottomLeft };
    std::string_view picture;
    Type type = Type::png;
    float ppemX = 0, ppemY = 0;
    float x = 0, y = 0;
    Corner corner = Corner::topLeft;
    // Of a `bgra` picture only.
    uint32_t width = 0, height = 0;
};

// A colour of a font's palette as CPAL stores it (not premultiplied).
struct PaletteColor {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;

    bool operator==(const PaletteColor&) const = default;
};

// Of a font's strikes, the one to draw `ppem` with: the smallest at least as large, else the
// largest.
bool isBetterStrike(uint32_t candidate, uint32_t best, bool haveBest, float ppem);

// The glyph's picture in the CBLC/CBDT strike for the size: PNG data (image formats 17, 18 and
// 19), or the uncompressed pixels of a strike of 32 bits a pixel (image formats 1, 2, 5, 6 and 7).
std::optional<GlyphBitmap> findCbdtGlyph(FontTableBytes cblc, FontTableBytes cbdt, uint32_t glyph, float ppem);

// The glyph's picture in the sbix strike for the size ('png ', 'jpg ' and 'tiff'; a 'dupe' is
// followed once; 'mask' and other types are not pictures). `glyphCount` is maxp's.
std::optional<GlyphBitmap> findSbixGlyph(FontTableBytes sbix, uint32_t glyphCount, uint32_t glyph, float ppem);

// Entry `entry` of the first palette of a CPAL table; nothing when the palette has no such entry
// or the table does not hold the whole palette.
std::optional<PaletteColor> findPaletteColor(FontTableBytes cpal, uint32_t entry);

// The SVG document that holds the glyph, as the table stores it (it may be gzip-compressed).
std::optional<std::string_view> findSvgGlyphDocument(FontTableBytes svg, uint32_t glyph);

} // namespace Media
