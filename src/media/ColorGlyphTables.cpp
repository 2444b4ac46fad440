/*
 * Finds a glyph's colour data in the raw bytes of the font tables CBLC/CBDT, sbix, CPAL and SVG,
 * following the offsets each table's layout gives. Every read goes through FontTableBytes, which
 * yields 0 past the end, so each offset is checked with `holds` before a value read from it is
 * trusted. The two bitmap readers walk every strike. Each keeps the best strike, as ranked by
 * isBetterStrike, that actually holds a picture for the glyph. The pictures and documents returned
 * are views into the table bytes, so they last only as long as those bytes do.
 */
#include "media/ColorGlyphTables.h"

namespace Media {

namespace {

// Packs four characters big-endian, the order `u32` reads a tag in, so a tag read from the table
// compares equal to tag('p', 'n', 'g', ' ').
constexpr uint32_t tag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// Where a glyph's data lies in CBDT, and the metrics its index subtable gives (formats 2 and 5).
struct CbdtEntry {
    // Offsets into CBDT, with `end` one past the glyph's last byte; `indexMetrics` is an offset
    // into CBLC, valid only when `hasIndexMetrics` is set.
    uint64_t start = 0, end = 0;
    uint32_t imageFormat = 0;
    uint64_t indexMetrics = 0;
    bool hasIndexMetrics = false;
};

// Binary search of `count` sorted 16-bit glyph ids `stride` bytes apart from `at`.
std::optional<uint32_t> findSortedGlyph(FontTableBytes table, uint64_t at, uint32_t count, uint32_t stride,
                                        uint32_t glyph)
{
    // Returns the position of the match, not the id: for ids 3, 7, 9, 12 and glyph 9, middle is 2
    // at once, so 2. The caller must first check that all `count` ids lie in the table, since an
    // unread id reads as 0 and would steer the search.
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const uint32_t id = table.u16(at + uint64_t(middle) * stride);
        if (id == glyph) {
            return middle;
        }
        if (id < glyph) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

// The glyph's entry in one strike's index subtables (CBLC), found by its glyph range.
std::optional<CbdtEntry> findCblcEntry(FontTableBytes cblc, uint64_t strike, uint32_t glyph)
{
    // The strike record gives the offset of its index subtable array at 0 and the number of
    // subtables at 8; each 8-byte array record is first glyph, last glyph and the subtable's
    // offset from the array.
    const uint64_t array = cblc.u32(strike);
    const uint32_t tables = cblc.u32(strike + 8);
    for (uint32_t i = 0; i < tables && cblc.holds(array + uint64_t(i) * 8, 8); ++i) {
        const uint64_t record = array + uint64_t(i) * 8;
        const uint32_t first = cblc.u16(record), last = cblc.u16(record + 2);
        // The first record whose range holds the glyph decides the result; a failure inside it
        // ends the search without trying later records.
        if (glyph < first || glyph > last) {
            continue;
        }
        const uint64_t sub = array + cblc.u32(record + 4);
        if (!cblc.holds(sub, 8)) {
            return std::nullopt;
        }
        CbdtEntry entry;
        // Each subtable starts with its index format, then the image format, then the offset of
        // its image data in CBDT, which every glyph offset below is added to.
        entry.imageFormat = cblc.u16(sub + 2);
        const uint64_t data = cblc.u32(sub + 4);
        const uint32_t index = glyph - first;
        switch (cblc.u16(sub)) {
        case 1:
            // Format 1 keeps 32-bit offsets, one more than there are glyphs, so the glyph's data
            // runs from its offset to the next one; checking 8 bytes covers both.
            if (!cblc.holds(sub + 8 + uint64_t(index) * 4, 8)) {
                return std::nullopt;
            }
            entry.start = data + cblc.u32(sub + 8 + uint64_t(index) * 4);
            entry.end = data + cblc.u32(sub + 12 + uint64_t(index) * 4);
            break;
        case 3:
            if (!cblc.holds(sub + 8 + uint64_t(index) * 2, 4)) {
                return std::nullopt;
            }
            // Format 3 works the same way with 16-bit offsets.
            entry.start = data + cblc.u16(sub + 8 + uint64_t(index) * 2);
            entry.end = data + cblc.u16(sub + 10 + uint64_t(index) * 2);
            break;
        case 2:
        case 5: {
            if (!cblc.holds(sub + 8, 12)) {
                return std::nullopt;
            }
            // Formats 2 and 5 give one image size for all glyphs, followed by 8 bytes of big
            // metrics at sub + 12. With size 100, the glyph in slot 3 spans data + 300 to data +
            // 400. Format 5 also lists its glyph ids sorted at sub + 24, and the slot is the
            // position where the glyph is found.
            const uint64_t size = cblc.u32(sub + 8);
            uint32_t slot = index;
            if (cblc.u16(sub) == 5) {
                const uint32_t count = cblc.u32(sub + 20);
                if (!cblc.holds(sub + 24, uint64_t(count) * 2)) {
                    return std::nullopt;
                }
                const std::optional<uint32_t> found = findSortedGlyph(cblc, sub + 24, count, 2, glyph);
                if (!found) {
                    return std::nullopt;
                }
                slot = *found;
            }
            entry.start = data + size * slot;
            entry.end = entry.start + size;
            entry.indexMetrics = sub + 12;
            entry.hasIndexMetrics = true;
            break;
        }
        case 4: {
            // Format 4 holds count + 1 pairs of glyph id and 16-bit offset; the glyph's data ends
            // at the next pair's offset.
            const uint32_t count = cblc.u32(sub + 8);
            if (!cblc.holds(sub + 12, (uint64_t(count) + 1) * 4)) {
                return std::nullopt;
            }
            const std::optional<uint32_t> found = findSortedGlyph(cblc, sub + 12, count, 4, glyph);
            if (!found) {
                return std::nullopt;
            }
            entry.start = data + cblc.u16(sub + 12 + uint64_t(*found) * 4 + 2);
            entry.end = data + cblc.u16(sub + 12 + uint64_t(*found) * 4 + 6);
            break;
        }
        default:
            return std::nullopt;
        }
        // An empty or backwards span gives no picture.
        if (entry.end <= entry.start) {
            return std::nullopt;
        }
        return entry;
    }
    return std::nullopt;
}

// The picture of a CBDT entry with its bearings (pixels right of and above the origin). Formats
// 1, 2 and 17 start with small metrics, 6, 7 and 18 with big ones (whose first four bytes are the
// same); 5 and 19 have big ones in the index. The uncompressed formats hold colour only in a
// strike of 32 bits a pixel, where bit-aligned rows are byte-aligned too.
std::optional<GlyphBitmap> readCbdtPicture(FontTableBytes cblc, FontTableBytes cbdt, const CbdtEntry& entry,
                                           uint32_t bitDepth)
{
    // The whole span must lie in CBDT before any of it is read.
    if (!cbdt.holds(entry.start, entry.end - entry.start)) {
        return std::nullopt;
    }
    FontTableBytes metricsTable = cbdt;
    uint64_t metrics = entry.start, dataAt = 0;
    // Small metrics are 5 bytes and big ones 8. Both begin with height, width, x bearing and y
    // bearing, which is all that is read below from `metrics`.
    switch (entry.imageFormat) {
    case 1:
    case 2:
    case 17:
        dataAt = entry.start + 5;
        break;
    case 6:
    case 7:
    case 18:
        dataAt = entry.start + 8;
        break;
    case 5:
    case 19:
        if (!entry.hasIndexMetrics) {
            return std::nullopt;
        }
        metricsTable = cblc;
        metrics = entry.indexMetrics;
        // Formats 5 and 19 keep no metrics with the data, so the picture starts at the entry
        // itself.
        dataAt = entry.start;
        break;
    default:
        return std::nullopt;
    }
    GlyphBitmap bitmap;
    uint64_t length = 0;
    // PNG formats give the data's length as 32 bits before the data. Uncompressed formats take it
    // from the size: 10 wide by 12 high is 480 bytes.
    if (entry.imageFormat >= 17) {
        if (dataAt + 4 > entry.end) {
            return std::nullopt;
        }
        length = cbdt.u32(dataAt);
        dataAt += 4;
    } else {
        if (bitDepth != 32) {
            return std::nullopt;
        }
        bitmap.type = GlyphBitmap::Type::bgra;
        bitmap.height = metricsTable.u8(metrics);
        bitmap.width = metricsTable.u8(metrics + 1);
        length = uint64_t(bitmap.width) * bitmap.height * 4;
    }
    // `dataAt > entry.end` is tested first so that `entry.end - dataAt` cannot wrap. A zero
    // length, including one from an empty size, gives no picture.
    if (length == 0 || dataAt > entry.end || length > entry.end - dataAt) {
        return std::nullopt;
    }
    bitmap.picture = std::string_view(reinterpret_cast<const char*>(cbdt.data + dataAt), size_t(length));
    bitmap.x = float(metricsTable.s8(metrics + 2));
    // The bearing counts up from the baseline while the bitmap's y runs down, hence the sign.
    bitmap.y = -float(metricsTable.s8(metrics + 3));
    return bitmap;
}

} // namespace

// Example: for ppem 20 among strikes 16, 24 and 32, 24 wins. 32 loses to it because both cover and
// 32 is larger; 16 loses because it does not cover. For ppem 100 none covers, so 64 beats 32. An
// equal candidate is never better, so the first of equal strikes stays.
bool isBetterStrike(uint32_t candidate, uint32_t best, bool haveBest, float ppem)
{
    if (!haveBest) {
        return true;
    }
    const bool candidateCovers = float(candidate) >= ppem, bestCovers = float(best) >= ppem;
    if (candidateCovers != bestCovers) {
        return candidateCovers;
    }
    return candidateCovers ? candidate < best : candidate > best;
}

std::optional<GlyphBitmap> findCbdtGlyph(FontTableBytes cblc, FontTableBytes cbdt, uint32_t glyph, float ppem)
{
    std::optional<GlyphBitmap> best;
    // CBLC's header gives the strike count at 4. The 48-byte strike records follow at 8, each with
    // its glyph range at 40 and 42, ppem x and y at 44 and 45, and bit depth at 46.
    const uint32_t strikes = cblc.u32(4);
    for (uint32_t i = 0; i < strikes && cblc.holds(8 + uint64_t(i) * 48, 48); ++i) {
        const uint64_t strike = 8 + uint64_t(i) * 48;
        const uint32_t ppemX = cblc.u8(strike + 44), ppemY = cblc.u8(strike + 45);
        // A strike that cannot beat the best picture so far is skipped unread. A better strike
        // that lacks the glyph leaves the best as it was, so a worse strike can still serve.
        // Strikes are compared by their y ppem.
        if (ppemX == 0 || ppemY == 0 || glyph < cblc.u16(strike + 40) || glyph > cblc.u16(strike + 42) ||
            (best && !isBetterStrike(ppemY, uint32_t(best->ppemY), true, ppem))) {
            continue;
        }
        const std::optional<CbdtEntry> entry = findCblcEntry(cblc, strike, glyph);
        std::optional<GlyphBitmap> found =
            entry ? readCbdtPicture(cblc, cbdt, *entry, cblc.u8(strike + 46)) : std::nullopt;
        if (found) {
            found->ppemX = float(ppemX);
            found->ppemY = float(ppemY);
            best = found;
        }
    }
    return best;
}

std::optional<GlyphBitmap> findSbixGlyph(FontTableBytes sbix, uint32_t glyphCount, uint32_t glyph, float ppem)
{
    // A strike's offset array has glyphCount + 1 entries, so no larger id can be looked up in it.
    if (glyph >= glyphCount) {
        return std::nullopt;
    }
    std::optional<GlyphBitmap> best;
    // sbix gives the strike count at 4 and, at 8, the strikes' offsets from the table start. A
    // strike starts with its ppem, and its glyph offsets, counted from the strike, start at 4.
    const uint32_t strikes = sbix.u32(4);
    for (uint32_t i = 0; i < strikes && sbix.holds(8 + uint64_t(i) * 4, 4); ++i) {
        const uint64_t strike = sbix.u32(8 + uint64_t(i) * 4);
        const uint32_t strikePpem = sbix.u16(strike);
        if (strikePpem == 0 || (best && !isBetterStrike(strikePpem, uint32_t(best->ppemY), true, ppem))) {
            continue;
        }
        uint32_t id = glyph;
        // A 'dupe' names the glyph whose data to use; only one step is followed.
        for (int step = 0; step < 2; ++step) {
            const uint64_t offsets = strike + 4 + uint64_t(id) * 4;
            if (id >= glyphCount || !sbix.holds(offsets, 8)) {
                break;
            }
            const uint64_t start = strike + sbix.u32(offsets), end = strike + sbix.u32(offsets + 4);
            // Fewer than 8 bytes, as when a glyph's two offsets are equal, means the glyph has no
            // picture in this strike.
            if (end < start + 8 || !sbix.holds(start, end - start)) {
                break;
            }
            const uint32_t type = sbix.u32(start + 4);
            // At step 1 a second 'dupe' is not followed; it falls through to the type test below
            // and gives no picture.
            if (type == tag('d', 'u', 'p', 'e') && step == 0 && end >= start + 10) {
                id = sbix.u16(start + 8);
                continue;
            }
            GlyphBitmap bitmap;
            if (type == tag('p', 'n', 'g', ' ')) {
                bitmap.type = GlyphBitmap::Type::png;
            } else if (type == tag('j', 'p', 'g', ' ')) {
                bitmap.type = GlyphBitmap::Type::jpeg;
            } else if (type == tag('t', 'i', 'f', 'f')) {
                bitmap.type = GlyphBitmap::Type::tiff;
            } else {
                break;
            }
            bitmap.picture =
                std::string_view(reinterpret_cast<const char*>(sbix.data + start + 8), size_t(end - start - 8));
            bitmap.ppemX = bitmap.ppemY = float(strikePpem);
            // The first two bytes place the picture's bottom-left corner right of and above the
            // origin; y is negated because y runs down.
            bitmap.x = float(sbix.s16(start));
            bitmap.y = -float(sbix.s16(start + 2));
            bitmap.corner = GlyphBitmap::Corner::bottomLeft;
            best = bitmap;
            break;
        }
    }
    return best;
}

std::optional<PaletteColor> findPaletteColor(FontTableBytes cpal, uint32_t entry)
{
    // CPAL's header gives the number of entries a palette has, the palette count, the record count
    // and the offset of the records; the first palette's first record index is at 12.
    const uint32_t entries = cpal.u16(2), palettes = cpal.u16(4), records = cpal.u16(6);
    const uint64_t recordArray = cpal.u32(8);
    // The palettes' first record indices follow the 12 bytes of the header.
    if (palettes == 0 || entry >= entries || !cpal.holds(12, uint64_t(palettes) * 2)) {
        return std::nullopt;
    }
    const uint64_t first = cpal.u16(12);
    // The whole record array is checked, so any entry of the first palette lies inside it: first
    // record 4 and entry 2 give record 6, at recordArray + 24.
    if (first + entries > records || !cpal.holds(recordArray, uint64_t(records) * 4)) {
        return std::nullopt;
    }
    const uint64_t at = recordArray + (first + entry) * 4;
    // Records are stored blue, green, red, alpha.
    return PaletteColor{uint8_t(cpal.u8(at + 2)), uint8_t(cpal.u8(at + 1)), uint8_t(cpal.u8(at)),
                        uint8_t(cpal.u8(at + 3))};
}

std::optional<std::string_view> findSvgGlyphDocument(FontTableBytes svg, uint32_t glyph)
{
    // The table gives the offset of its document list at 2. The list holds a count, then 12-byte
    // records: first glyph, last glyph, the document's offset from the list, and its length.
    const uint64_t list = svg.u32(2);
    const uint32_t count = svg.u16(list);
    if (!svg.holds(list, 2 + uint64_t(count) * 12)) {
        return std::nullopt;
    }
    // The records are sorted by their glyph ranges, which do not overlap.
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const uint64_t record = list + 2 + uint64_t(middle) * 12;
        if (glyph < svg.u16(record)) {
            high = middle;
        } else if (glyph > svg.u16(record + 2)) {
            low = middle + 1;
        } else {
            const uint64_t start = list + svg.u32(record + 4), length = svg.u32(record + 8);
            // A zero length, or a document reaching past the table's end, gives nothing.
            if (length == 0 || !svg.holds(start, length)) {
                return std::nullopt;
            }
            return std::string_view(reinterpret_cast<const char*>(svg.data + start), size_t(length));
        }
    }
    return std::nullopt;
}

} // namespace Media
