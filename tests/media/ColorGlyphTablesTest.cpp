/*
 * Tests the readers of colour glyph tables against tables taken from small test fonts and against
 * hand-built bytes. fontTableBytes loads a font through the DirectWrite factory and copies one
 * table out. attack then runs a finder over every prefix of that table and over copies with one
 * 32-bit field overwritten by limit values. Any picture found must lie within the bytes passed.
 * Further tests check which strike a size picks, CPAL palette lookups and var() substitution, and
 * gzip unpacking with its size limit.
 */
#include "media/ColorGlyphTables.h"
#include "media/Direct2DService.h"
#include "media/FontTable.h"
#include "media/GzipData.h"
#include "media/SvgGlyphPalette.h"
#include "support/Direct2DFixture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <wrl/client.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The picture glyph fonts (tests/media/fonts/make_picture_fonts.py): glyph 1 is the colour glyph.
constexpr uint32_t pictureGlyph = 1;

// Copies the table's bytes into a vector, so they stay usable after the font face and file are
// released. An empty vector means the face could not be made, which attack then rejects.
std::vector<uint8_t> fontTableBytes(const wchar_t* fontFile, UINT32 tag)
{
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    const std::wstring path = (Support::testDataFolder() / L"glyphs" / fontFile).wstring();
    Microsoft::WRL::ComPtr<IDWriteFontFile> file;
    Microsoft::WRL::ComPtr<IDWriteFontFace> face;
    EXPECT_HRESULT_SUCCEEDED(factory->CreateFontFileReference(path.c_str(), nullptr, &file));
    EXPECT_HRESULT_SUCCEEDED(factory->CreateFontFace(DWRITE_FONT_FACE_TYPE_TRUETYPE, 1, file.GetAddressOf(), 0,
                                                     DWRITE_FONT_SIMULATIONS_NONE, &face));
    if (!face) {
        return {};
    }
    const Media::FontTable table(face.Get(), tag);
    return {table.bytes().data, table.bytes().data + table.bytes().size};
}

bool inside(std::string_view part, const std::vector<uint8_t>& table)
{
    const auto* start = reinterpret_cast<const uint8_t*>(part.data());
    // A view counts as inside only when its whole span lies within the vector's storage, compared
    // by address.
    return start >= table.data() && start + part.size() <= table.data() + table.size();
}

enum class Found { nothing, inside, outside };

Found where(const std::optional<std::string_view>& found, const std::vector<uint8_t>& table)
{
    // Gives nothing when the finder returned no result, else inside or outside by where the
    // returned bytes lie.
    return !found ? Found::nothing : inside(*found, table) ? Found::inside : Found::outside;
}

// Every cut of the table and every 32-bit field set to values at the limits: nothing reads
// outside the bytes it was given (the address sanitizer of the fuzz build would see it; here what
// is found must lie inside them).
void attack(const std::vector<uint8_t>& table, const std::function<Found(const std::vector<uint8_t>&)>& find)
{
    // The untouched table must yield its picture inside it, else the later checks would prove
    // nothing.
    ASSERT_FALSE(table.empty());
    ASSERT_EQ(find(table), Found::inside);
    // Each prefix may find nothing or a picture within it, never bytes past the cut.
    for (size_t length = 0; length < table.size(); ++length) {
        const std::vector<uint8_t> cut(table.begin(), table.begin() + std::ptrdiff_t(length));
        EXPECT_NE(find(cut), Found::outside) << "cut at " << length;
    }
    for (const uint32_t value : {0u, 1u, 0x7FFFu, 0xFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        // Fields are tried at every even offset, so each value lands on every 2-byte boundary of
        // the table.
        for (size_t at = 0; at + 4 <= table.size(); at += 2) {
            std::vector<uint8_t> changed = table;
            for (int i = 0; i < 4; ++i) {
                // Writes big-endian, most significant byte first: 0x80000000 becomes 80 00 00 00
                // and 0x7FFF becomes 00 00 7F FF.
                changed[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
            }
            EXPECT_NE(find(changed), Found::outside) << "field at " << at << " set to " << value;
        }
    }
}

class ColorGlyphTablesTest : public Direct2DTest {};

TEST_F(ColorGlyphTablesTest, BrokenCbdtTablesFindNothingOutsideThem)
{
    const std::vector<uint8_t> cblc = fontTableBytes(L"cbdt-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'L', 'C'));
    const std::vector<uint8_t> cbdt = fontTableBytes(L"cbdt-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'D', 'T'));
    // By the strike rule tested below, 8 picks the strike of 10, 20 the strike of 20 and 100 the
    // strike of 40.
    for (const float ppem : {8.0f, 20.0f, 100.0f}) {
        SCOPED_TRACE(ppem);
        attack(cblc, [&](const std::vector<uint8_t>& bytes) {
            const auto found =
                Media::findCbdtGlyph({bytes.data(), bytes.size()}, {cbdt.data(), cbdt.size()}, pictureGlyph, ppem);
            // The picture lies in the CBDT table, which this attack leaves whole.
            return where(found ? std::optional(found->picture) : std::nullopt, cbdt);
        });
        attack(cbdt, [&](const std::vector<uint8_t>& bytes) {
            const auto found =
                Media::findCbdtGlyph({cblc.data(), cblc.size()}, {bytes.data(), bytes.size()}, pictureGlyph, ppem);
            // Here the picture must lie within the altered CBDT copy itself.
            return where(found ? std::optional(found->picture) : std::nullopt, bytes);
        });
    }
}

TEST_F(ColorGlyphTablesTest, BrokenUncompressedBitmapTablesFindNothingOutsideThem)
{
    // bgra-glyphs.ttf: glyphs 1 to 7 and 9, one for each image format and index subtable format.
    const std::vector<uint8_t> cblc = fontTableBytes(L"bgra-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'L', 'C'));
    const std::vector<uint8_t> cbdt = fontTableBytes(L"bgra-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'D', 'T'));
    // Maps a found bitmap to its picture bytes for where().
    const auto picture = [](const std::optional<Media::GlyphBitmap>& found) {
        return found ? std::optional(found->picture) : std::nullopt;
    };
    // Glyph 8 is left out: as the strike test shows, it has no bitmap.
    for (const uint32_t glyph : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
        for (const float ppem : {20.0f, 100.0f}) {
            SCOPED_TRACE(testing::Message() << "glyph " << glyph << " at " << ppem);
            attack(cblc, [&](const std::vector<uint8_t>& bytes) {
                return where(picture(Media::findCbdtGlyph({bytes.data(), bytes.size()}, {cbdt.data(), cbdt.size()},
                                                          glyph, ppem)),
                             cbdt);
            });
            attack(cbdt, [&](const std::vector<uint8_t>& bytes) {
                return where(picture(Media::findCbdtGlyph({cblc.data(), cblc.size()}, {bytes.data(), bytes.size()},
                                                          glyph, ppem)),
                             bytes);
            });
        }
    }
}

TEST_F(ColorGlyphTablesTest, BrokenSbixAndSvgTablesFindNothingOutsideThem)
{
    const std::vector<uint8_t> sbix = fontTableBytes(L"sbix-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('s', 'b', 'i', 'x'));
    for (const float ppem : {10.0f, 20.0f, 100.0f}) {
        SCOPED_TRACE(ppem);
        attack(sbix, [&](const std::vector<uint8_t>& bytes) {
            // The second argument is the glyph count; with 3, glyph 1 is in range.
            const auto found = Media::findSbixGlyph({bytes.data(), bytes.size()}, 3, pictureGlyph, ppem);
            return where(found ? std::optional(found->picture) : std::nullopt, bytes);
        });
    }
    // A glyph past maxp's count has no picture, whatever the offsets say.
    EXPECT_FALSE(Media::findSbixGlyph({sbix.data(), sbix.size()}, 1, pictureGlyph, 20));
    const std::vector<uint8_t> svg = fontTableBytes(L"svg-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('S', 'V', 'G', ' '));
    attack(svg, [](const std::vector<uint8_t>& bytes) {
        // The SVG finder returns the document's bytes, checked against the altered copy.
        return where(Media::findSvgGlyphDocument({bytes.data(), bytes.size()}, pictureGlyph), bytes);
    });
}

TEST_F(ColorGlyphTablesTest, TheStrikeForASizeIsTheSmallestAtLeastAsLargeElseTheLargest)
{
    struct Case {
        float ppem;
        float strike;
    };
    const std::vector<uint8_t> cblc = fontTableBytes(L"cbdt-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'L', 'C'));
    const std::vector<uint8_t> cbdt = fontTableBytes(L"cbdt-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'D', 'T'));
    // 10.5 takes 20, the smallest strike not below it. 1000 exceeds every strike and takes the
    // largest, 40, and 1 takes the smallest, 10.
    for (const Case& c : {Case{1, 10}, Case{10, 10}, Case{10.5f, 20}, Case{20, 20}, Case{21, 40}, Case{1000, 40}}) {
        const auto found =
            Media::findCbdtGlyph({cblc.data(), cblc.size()}, {cbdt.data(), cbdt.size()}, pictureGlyph, c.ppem);
        ASSERT_TRUE(found) << c.ppem;
        EXPECT_EQ(found->ppemY, c.strike) << c.ppem;
    }
    // Only glyph 1 has a bitmap.
    EXPECT_FALSE(Media::findCbdtGlyph({cblc.data(), cblc.size()}, {cbdt.data(), cbdt.size()}, 2, 20));
    // Uncompressed bitmaps are colour only in a strike of 32 bits a pixel: bgra-glyphs.ttf's strike
    // of 30 pixels an em, of 8 bits, is passed over.
    const std::vector<uint8_t> bgraCblc =
        fontTableBytes(L"bgra-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'L', 'C'));
    const std::vector<uint8_t> bgraCbdt =
        fontTableBytes(L"bgra-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'D', 'T'));
    const Media::FontTableBytes bgraLocations{bgraCblc.data(), bgraCblc.size()},
        bgraData{bgraCbdt.data(), bgraCbdt.size()};
    // With the 8-bit strike of 30 skipped, 25 and 30 both go to 40, and 10 goes to 20, the
    // smallest colour strike.
    for (const Case& c : {Case{10, 20}, Case{20, 20}, Case{25, 40}, Case{30, 40}, Case{1000, 40}}) {
        const auto found = Media::findCbdtGlyph(bgraLocations, bgraData, pictureGlyph, c.ppem);
        ASSERT_TRUE(found) << c.ppem;
        EXPECT_EQ(found->type, Media::GlyphBitmap::Type::bgra);
        EXPECT_EQ(found->ppemY, c.strike) << c.ppem;
    }
    // Glyph 2 is in the strike of 20 only; glyph 8 lies in an index subtable's range but not in it.
    EXPECT_EQ(Media::findCbdtGlyph(bgraLocations, bgraData, 2, 100)->ppemY, 20);
    EXPECT_FALSE(Media::findCbdtGlyph(bgraLocations, bgraData, 8, 20));
}

// A CPAL table of two palettes of two entries, the first palette's records after the second's:
// records B, G, R, A (1, 2, 3, 4), (5, 6, 7, 8), (10, 20, 30, 255), (40, 50, 60, 128).
std::vector<uint8_t> twoPalettes()
{
    return {0, 0, 0, 2, 0, 2, 0, 4, 0, 0, 0, 16, 0, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 255, 40, 50, 60, 128};
}

TEST(PaletteTest, EntriesComeFromTheFirstPaletteWhenTheTableHoldsIt)
{
    const std::vector<uint8_t> table = twoPalettes();
    // Wraps a byte vector as table bytes, so prefixes and altered copies can be passed.
    const auto find = [](const std::vector<uint8_t>& bytes, uint32_t entry) {
        return Media::findPaletteColor({bytes.data(), bytes.size()}, entry);
    };
    // Records are stored blue, green, red, alpha and come back red, green, blue, alpha: record
    // (10, 20, 30, 255) gives 30, 20, 10, 255.
    EXPECT_EQ(find(table, 0), (Media::PaletteColor{30, 20, 10, 255}));
    EXPECT_EQ(find(table, 1), (Media::PaletteColor{60, 50, 40, 128}));
    // Only entries 0 and 1 exist, and the largest index fails too.
    EXPECT_FALSE(find(table, 2));
    EXPECT_FALSE(find(table, 0xFFFFFFFFu));
    // Every byte is needed: the record indices of both palettes and every record.
    for (size_t length = 0; length < table.size(); ++length) {
        EXPECT_FALSE(find({table.begin(), table.begin() + std::ptrdiff_t(length)}, 0)) << "cut at " << length;
    }
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Each case overwrites the bytes at an offset with values that must make the lookup of entry 0
    // fail.
    const Case broken[] = {
        {"no palette", 4, {0, 0}},
        {"the palettes' indices past the end", 4, {0xFF, 0xFF}},
        {"entries past the records", 2, {0xFF, 0xFF}},
        {"the first palette's records past the records", 12, {0, 3}},
        {"more records than the table holds", 6, {0, 5}},
        {"65535 records", 6, {0xFF, 0xFF}},
        {"the records at 2^31", 8, {0x80, 0, 0, 0}},
        {"the records at 2^32 - 1", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"the records one byte late", 8, {0, 0, 0, 17}},
    };
    for (const Case& c : broken) {
        std::vector<uint8_t> changed = table;
        std::copy(c.bytes.begin(), c.bytes.end(), changed.begin() + std::ptrdiff_t(c.at));
        EXPECT_FALSE(find(changed, 0)) << c.what;
    }
    // The first palette may start at any record, sharing records with the second.
    std::vector<uint8_t> shared = table;
    // Moves the first palette's start one record later, so entry 0 is the record (5, 6, 7, 8),
    // given as 7, 6, 5, 8.
    shared[13] = 1;
    EXPECT_EQ(find(shared, 0), (Media::PaletteColor{7, 6, 5, 8}));
}

TEST(PaletteTest, PaletteVariablesBecomeTheirEntryElseTheirFallback)
{
    const std::vector<uint8_t> table = twoPalettes();
    // The same two-palette table as the lookup test.
    const Media::FontTableBytes cpal{table.data(), table.size()};
    // 100000 nested var() calls around a fallback, a depth that must give no result.
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i) {
            text += "var(--x, ";
        }
        return text + "red" + std::string(100000, ')');
    }();
    struct Case {
        std::string value;
        std::optional<std::string> resolved;
    };
    // An entry becomes rgba() with its alpha as a/255 to nine places: 128 gives 0.501960784 and
    // 255 gives 1. A result of nullopt marks a var() with neither entry nor fallback, an unclosed
    // var(), or the deep nesting.
    const Case cases[] = {
        {"var(--color0)", "rgba(30,20,10,1)"},
        {"var( --color1 , red)", "rgba(60,50,40,0.501960784)"},
        {"var(--color2, #00ff00)", "#00ff00"},
        {"var(--color2)", std::nullopt},
        // A custom property's name is its text: these name no entry.
        {"var(--color01, blue)", "blue"},
        {"var(--color-1, blue)", "blue"},
        {"var(--color, blue)", "blue"},
        {"var(--Color0, blue)", "blue"},
        {"var(--color4294967296, blue)", "blue"},
        {"var(--other, rgb(1, 2, 3))", "rgb(1, 2, 3)"},
        {"var(--color5,)", ""},
        {"var(--color5, var(--color1, red))", "rgba(60,50,40,0.501960784)"},
        {"var(--color5, var(--color6))", std::nullopt},
        {"var(--x, var(--x, var(--x, var(--x, var(--x, var(--x, var(--x, var(--x, red))))))))", "red"},
        {deep, std::nullopt},
        {"var(--color0", std::nullopt},
        {"var(--color0, red", std::nullopt},
        {"url(#paint) var(--color0)", "url(#paint) rgba(30,20,10,1)"},
        {"var(--color0)var(--color9, none)", "rgba(30,20,10,1)none"},
        {"#123456", "#123456"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Media::resolvePaletteVariables(c.value, cpal), c.resolved) << c.value.substr(0, 100);
    }
    // A font without a palette gives every variable its fallback.
    EXPECT_EQ(Media::resolvePaletteVariables("var(--color0, red)", {}), "red");
}

std::string gzipOf(const std::string& text)
{
    z_stream stream{};
    // Window bits of 16 + MAX_WBITS make zlib write a gzip header and trailer around the deflate
    // data.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Sized past deflateBound so that one deflate call with Z_FINISH can complete the stream,
    // which the Z_STREAM_END check needs.
    std::string out(deflateBound(&stream, uLong(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Keeps only the bytes written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(GzipDataTest, UnpacksWholeDataAndRefusesCutBrokenOrOversizedData)
{
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"glyph1\"/></svg>";
    const std::string packed = gzipOf(text);
    ASSERT_TRUE(Media::isGzip(packed));
    EXPECT_FALSE(Media::isGzip(text));
    // A limit of 1000 is above the text's size, so the whole text comes back.
    EXPECT_EQ(Media::gunzip(packed, 1000), text);
    // Two members one after the other are one text.
    EXPECT_EQ(Media::gunzip(packed + packed, 1000), text + text);
    for (size_t length = 0; length < packed.size(); ++length) {
        // No prefix of the member unpacks, the empty one included.
        EXPECT_FALSE(Media::gunzip(packed.substr(0, length), 1000)) << "cut at " << length;
    }
    // Bytes after a member that do not form another member are refused.
    EXPECT_FALSE(Media::gunzip(packed + "trailing", 1000));
    // The limit is the largest output allowed: one byte under the text's size fails, the exact
    // size passes.
    EXPECT_FALSE(Media::gunzip(packed, text.size() - 1));
    EXPECT_EQ(Media::gunzip(packed, text.size()), text);
    // 64 MB of zeros pack into a few tens of kilobytes; unpacking stops at the limit.
    const std::string bomb = gzipOf(std::string(64u << 20, '\0'));
    EXPECT_LT(bomb.size(), 100u << 10);
    EXPECT_FALSE(Media::gunzip(bomb, 1u << 20));
}

} // namespace
