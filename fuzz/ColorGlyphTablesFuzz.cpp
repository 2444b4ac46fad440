// The colour glyph table readers on arbitrary bytes: the first byte picks the reader (CBLC with
// the same bytes as CBDT, sbix, SVG, CPAL, an SVG glyph's palette variables with the same bytes
// as CPAL), the second the size and the third the glyph or palette entry; the rest is the table.
// Whatever is found lies inside the bytes.
#include "media/ColorGlyphTables.h"
#include "media/SvgGlyphPalette.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const Media::FontTableBytes table{data + 3, size - 3};
    const float ppem = float(data[1]);
    const uint32_t glyph = data[2];
    std::optional<std::string_view> found;
    switch (data[0] % 5) {
    case 0:
        if (const auto bitmap = Media::findCbdtGlyph(table, table, glyph, ppem)) {
            found = bitmap->picture;
        }
        break;
    case 1:
        if (const auto bitmap = Media::findSbixGlyph(table, 256, glyph, ppem)) {
            found = bitmap->picture;
        }
        break;
    case 2:
        found = Media::findSvgGlyphDocument(table, glyph);
        break;
    case 3:
        Media::findPaletteColor(table, glyph);
        break;
    default:
        Media::resolvePaletteVariables({reinterpret_cast<const char*>(table.data), table.size}, table);
    }
    if (found && (reinterpret_cast<const uint8_t*>(found->data()) < table.data ||
                  reinterpret_cast<const uint8_t*>(found->data()) + found->size() > table.data + table.size)) {
        __builtin_trap();
    }
    return 0;
}
