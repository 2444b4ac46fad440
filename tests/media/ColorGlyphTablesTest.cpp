#include "media/ColorGlyphTables.h"
#include "media/Direct2DService.h"
#include "media/FontTable.h"
#include "media/GzipData.h"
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
    return start >= table.data() && start + part.size() <= table.data() + table.size();
}

enum class Found { nothing, inside, outside };

Found where(const std::optional<std::string_view>& found, const std::vector<uint8_t>& table)
{
    return !found ? Found::nothing : inside(*found, table) ? Found::inside : Found::outside;
}

// Every cut of the table and every 32-bit field set to values at the limits: nothing reads
// outside the bytes it was given (the address sanitizer of the fuzz build would see it; here what
// is found must lie inside them).
void attack(const std::vector<uint8_t>& table, const std::function<Found(const std::vector<uint8_t>&)>& find)
{
    ASSERT_FALSE(table.empty());
    ASSERT_EQ(find(table), Found::inside);
    for (size_t length = 0; length < table.size(); ++length) {
        const std::vector<uint8_t> cut(table.begin(), table.begin() + std::ptrdiff_t(length));
        EXPECT_NE(find(cut), Found::outside) << "cut at " << length;
    }
    for (const uint32_t value : {0u, 1u, 0x7FFFu, 0xFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        for (size_t at = 0; at + 4 <= table.size(); at += 2) {
            std::vector<uint8_t> changed = table;
            for (int i = 0; i < 4; ++i) {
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
            return where(found ? std::optional(found->picture) : std::nullopt, bytes);
        });
    }
}

TEST_F(ColorGlyphTablesTest, BrokenSbixAndSvgTablesFindNothingOutsideThem)
{
    const std::vector<uint8_t> sbix = fontTableBytes(L"sbix-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('s', 'b', 'i', 'x'));
    for (const float ppem : {10.0f, 20.0f, 100.0f}) {
        SCOPED_TRACE(ppem);
        attack(sbix, [&](const std::vector<uint8_t>& bytes) {
            const auto found = Media::findSbixGlyph({bytes.data(), bytes.size()}, 3, pictureGlyph, ppem);
            return where(found ? std::optional(found->picture) : std::nullopt, bytes);
        });
    }
    // A glyph past maxp's count has no picture, whatever the offsets say.
    EXPECT_FALSE(Media::findSbixGlyph({sbix.data(), sbix.size()}, 1, pictureGlyph, 20));
    const std::vector<uint8_t> svg = fontTableBytes(L"svg-glyphs.ttf", DWRITE_MAKE_OPENTYPE_TAG('S', 'V', 'G', ' '));
    attack(svg, [](const std::vector<uint8_t>& bytes) {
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
    for (const Case& c : {Case{1, 10}, Case{10, 10}, Case{10.5f, 20}, Case{20, 20}, Case{21, 40}, Case{1000, 40}}) {
        const auto found =
            Media::findCbdtGlyph({cblc.data(), cblc.size()}, {cbdt.data(), cbdt.size()}, pictureGlyph, c.ppem);
        ASSERT_TRUE(found) << c.ppem;
        EXPECT_EQ(found->ppemY, c.strike) << c.ppem;
    }
    // Only glyph 1 has a bitmap.
    EXPECT_FALSE(Media::findCbdtGlyph({cblc.data(), cblc.size()}, {cbdt.data(), cbdt.size()}, 2, 20));
}

std::string gzipOf(const std::string& text)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, uLong(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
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
    EXPECT_EQ(Media::gunzip(packed, 1000), text);
    // Two members one after the other are one text.
    EXPECT_EQ(Media::gunzip(packed + packed, 1000), text + text);
    for (size_t length = 0; length < packed.size(); ++length) {
        EXPECT_FALSE(Media::gunzip(packed.substr(0, length), 1000)) << "cut at " << length;
    }
    EXPECT_FALSE(Media::gunzip(packed + "trailing", 1000));
    EXPECT_FALSE(Media::gunzip(packed, text.size() - 1));
    EXPECT_EQ(Media::gunzip(packed, text.size()), text);
    // 64 MB of zeros pack into a few tens of kilobytes; unpacking stops at the limit.
    const std::string bomb = gzipOf(std::string(64u << 20, '\0'));
    EXPECT_LT(bomb.size(), 100u << 10);
    EXPECT_FALSE(Media::gunzip(bomb, 1u << 20));
}

} // namespace
