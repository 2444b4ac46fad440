#include "media/ColorGlyph.h"
#include "media/ColorGlyphSvg.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/PictureStretch.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "support/Direct2DFixture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <wrl/client.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// The test font (tests/media/fonts/make_colour_font.py, 1000 units an em): U+1F600 is a red square
// (100..900 by 100..900 units above the baseline), a blue square inside it (300..700) and a bar
// (100..900 by 0..60) in the text's colour; its plain outline is a triangle. "A" has no colour.
constexpr wchar_t colourFamily[] = L"Colour Glyph Test";
constexpr char32_t emoji = 0x1F600;

class ColorGlyphTest : public Direct2DTest {
protected:
    static Microsoft::WRL::ComPtr<IDWriteFontFace> fontFace(const std::filesystem::path& name = L"colour-glyphs.ttf")
    {
        IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
        const std::wstring path = (Support::testDataFolder() / name).wstring();
        Microsoft::WRL::ComPtr<IDWriteFontFile> file;
        Microsoft::WRL::ComPtr<IDWriteFontFace> face;
        EXPECT_HRESULT_SUCCEEDED(factory->CreateFontFileReference(path.c_str(), nullptr, &file));
        EXPECT_HRESULT_SUCCEEDED(factory->CreateFontFace(DWRITE_FONT_FACE_TYPE_TRUETYPE, 1, file.GetAddressOf(), 0,
                                                         DWRITE_FONT_SIMULATIONS_NONE, &face));
        return face;
    }

    static uint16_t glyphOf(IDWriteFontFace* face, char32_t code)
    {
        UINT32 point = code;
        UINT16 index = 0;
        EXPECT_HRESULT_SUCCEEDED(face->GetGlyphIndices(&point, 1, &index));
        return index;
    }
};

TEST_F(ColorGlyphTest, LayersComeFromTheFontsColourTablesInOrder)
{
    const auto face = fontFace();
    ASSERT_NE(face, nullptr);
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    const auto layers =
        Media::translateColorGlyph(factory, face.Get(), 100, glyphOf(face.Get(), emoji), 100, "test").layers;
    ASSERT_EQ(layers.size(), 3u);
    struct Expected {
        D2D1_RECT_F box;
        bool textColor;
        D2D1_COLOR_F color;
    };
    const Expected expected[] = {
        {{10, -90, 90, -10}, false, {1, 0, 0, 1}},
        {{30, -70, 70, -30}, false, {0, 0, 1, 1}},
        {{10, -6, 90, 0}, true, {}},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const D2D1_RECT_F box = layers[i].outline.bounds();
        EXPECT_NEAR(box.left, expected[i].box.left, 0.01);
        EXPECT_NEAR(box.top, expected[i].box.top, 0.01);
        EXPECT_NEAR(box.right, expected[i].box.right, 0.01);
        EXPECT_NEAR(box.bottom, expected[i].box.bottom, 0.01);
        EXPECT_EQ(layers[i].textColor, expected[i].textColor);
        if (!expected[i].textColor) {
            EXPECT_FLOAT_EQ(layers[i].color.r, expected[i].color.r);
            EXPECT_FLOAT_EQ(layers[i].color.g, expected[i].color.g);
            EXPECT_FLOAT_EQ(layers[i].color.b, expected[i].color.b);
            EXPECT_FLOAT_EQ(layers[i].color.a, expected[i].color.a);
        }
    }
    // A glyph without colour, and a font without colour tables, give no layers.
    EXPECT_TRUE(Media::translateColorGlyph(factory, face.Get(), 100, glyphOf(face.Get(), U'A'), 100, "test").empty());
}

TEST_F(ColorGlyphTest, AnEmojiInATextIsDrawnInItsLayersColoursAtTheirPlaces)
{
    const auto render = [](const wchar_t* text) {
        Media::TextDraw draw(text, colourFamily, 100, 0, 0, {}, 0, 0, 0, 0, 0, D2D1::ColorF(1, 1, 1, 1),
                             D2D1::ColorF(0, 0, 0, 1));
        return drawnText(draw).value();
    };
    const Picture picture = render(L"\U0001F600");
    // The ink is the red square and the bar below it: 80 by 90 pixels.
    const Picture::Box ink = picture.ink();
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR(ink.width(), 80, 2);
    EXPECT_NEAR(ink.height(), 90, 2);
    struct Probe {
        int dx, dy;
        float r, g, b;
    };
    const Probe probes[] = {
        {5, 5, 1, 0, 0},                 // red square, outside the blue one
        {40, 40, 0, 0, 1},               // blue square at the red one's centre
        {40, ink.height() - 3, 1, 1, 1}, // the bar, in the text's white
        {75, 60, 1, 0, 0},               // red again, where the plain triangle would not reach
    };
    for (const Probe& p : probes) {
        const float* pixel = picture.at(ink.left + p.dx, ink.top + p.dy);
        SCOPED_TRACE(testing::Message() << p.dx << "," << p.dy);
        EXPECT_NEAR(pixel[0], p.r, 0.02);
        EXPECT_NEAR(pixel[1], p.g, 0.02);
        EXPECT_NEAR(pixel[2], p.b, 0.02);
        EXPECT_NEAR(pixel[3], 1, 0.02);
    }
    // A plain glyph of the same font keeps the text's colour.
    const Picture plain = render(L"A");
    const Picture::Box square = plain.ink();
    ASSERT_FALSE(square.empty());
    EXPECT_NEAR(plain.at(square.left + 40, square.top + 40)[0], 1, 0.02);
    EXPECT_NEAR(plain.at(square.left + 40, square.top + 40)[2], 1, 0.02);
}

// A reference picture read by WIC from its own file, premultiplied as the glyph's pixels are.
std::vector<uint32_t> referencePixels(const std::filesystem::path& file, uint32_t& width, uint32_t& height)
{
    const auto image = Media::ImageService::get().loadFromFile((Support::testDataFolder() / file).wstring());
    width = image->width;
    height = image->height;
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = image->row(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t a = row[x * 4 + 3];
            const auto times = [a](uint32_t value) { return (value * a + 127) / 255; };
            pixels.push_back(times(row[x * 4 + 2]) | times(row[x * 4 + 1]) << 8 | times(row[x * 4]) << 16 | a << 24);
        }
    }
    return pixels;
}

// The largest difference of one channel between two pixels, in 0..255.
int channelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    }
    return most;
}

// How much of one channel a picture holds, and where its centre of mass lies.
struct Ink {
    double amount = 0, x = 0, y = 0;
};

Ink inkOf(const std::vector<uint32_t>& pixels, uint32_t width, int shift)
{
    Ink ink;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const double value = double(pixels[i] >> shift & 0xFF) / 255.0;
        ink.amount += value;
        ink.x += value * double(i % width);
        ink.y += value * double(i / width);
    }
    if (ink.amount > 0) {
        ink.x /= ink.amount;
        ink.y /= ink.amount;
    }
    return ink;
}

TEST_F(ColorGlyphTest, BitmapGlyphsAreTheirStrikesPicturesPlacedAndScaledToTheSize)
{
    // The fonts of tests/media/fonts/make_picture_fonts.py: picture.png (20 x 16) in the strikes of
    // 20 pixels an em (as JPEG and TIFF in two sbix fonts), a grey square of the strike's size in
    // the others (no reference).
    struct Case {
        const wchar_t* font;
        float emSize;
        const wchar_t* reference;
        D2D1_RECT_F box;
    };
    const Case cases[] = {
        {L"cbdt-glyphs.ttf", 20, L"picture.png", {2, -14, 22, 2}},
        {L"cbdt-glyphs.ttf", 15, L"picture.png", {1.5f, -10.5f, 16.5f, 1.5f}},
        {L"cbdt-glyphs.ttf", 8, nullptr, {0.8f, -5.6f, 8.8f, 2.4f}},
        {L"cbdt-glyphs.ttf", 30, nullptr, {3, -21, 33, 9}},
        {L"cbdt-glyphs.ttf", 50, nullptr, {5, -35, 55, 15}},
        // sbix: the bottom-left corner at the origin offset, glyph 1 a 'dupe' of glyph 2 at 20.
        {L"sbix-glyphs.ttf", 20, L"picture.png", {3, -14, 23, 2}},
        {L"sbix-glyphs.ttf", 60, nullptr, {9, -54, 69, 6}},
        {L"sbix-glyphs.ttf", 100, nullptr, {15, -90, 115, 10}},
        {L"sbix-jpeg.ttf", 20, L"picture.jpg", {3, -14, 23, 2}},
        {L"sbix-tiff.ttf", 40, L"picture.tiff", {6, -28, 46, 4}},
    };
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::filesystem::path(c.font).string() << " at " << c.emSize);
        const auto face = fontFace(std::filesystem::path(L"glyphs") / c.font);
        ASSERT_NE(face, nullptr);
        const Media::ColorGlyph glyph =
            Media::translateColorGlyph(factory, face.Get(), c.emSize, glyphOf(face.Get(), emoji), c.emSize, "test");
        ASSERT_TRUE(glyph.picture);
        EXPECT_TRUE(glyph.layers.empty());
        const Media::ColorGlyphPicture& picture = *glyph.picture;
        EXPECT_NEAR(picture.box.left, c.box.left, 1e-4);
        EXPECT_NEAR(picture.box.top, c.box.top, 1e-4);
        EXPECT_NEAR(picture.box.right, c.box.right, 1e-4);
        EXPECT_NEAR(picture.box.bottom, c.box.bottom, 1e-4);
        if (c.reference != nullptr) {
            uint32_t width = 0, height = 0;
            const std::vector<uint32_t> reference =
                referencePixels(std::filesystem::path(L"glyphs") / c.reference, width, height);
            ASSERT_EQ(width, 20u);
            ASSERT_EQ(picture.pixels.size(), reference.size());
            for (size_t i = 0; i < reference.size(); ++i) {
                EXPECT_LE(channelDifference(picture.pixels[i], reference[i]), 1) << i;
            }
        } else {
            for (const uint32_t pixel : picture.pixels) {
                EXPECT_LE(channelDifference(pixel, 0xFF808080u), 1);
            }
        }
    }
}

// The rows make_picture_fonts.py wrote into bgra-glyphs.ttf for a glyph, as premultiplied words.
// A colour above its alpha (its first glyph has one) is cut to the alpha.
std::vector<uint32_t> writtenRows(const std::string& glyph)
{
    std::ifstream file(Support::testDataFolder() / "glyphs" / ("bgra-" + glyph + ".bgra"), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<uint32_t> words;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t alpha = bytes[i + 3];
        const auto channel = [&](size_t at) { return std::min<uint32_t>(bytes[i + at], alpha); };
        words.push_back(channel(0) | channel(1) << 8 | channel(2) << 16 | alpha << 24);
    }
    return words;
}

TEST_F(ColorGlyphTest, UncompressedBitmapGlyphsAreTheRowsOfTheirStrikePlacedAndScaledToTheSize)
{
    // bgra-glyphs.ttf: a glyph for each image format (1, 2, 5, 6, 7) and index subtable format (1
    // to 5) in the strike of 20 pixels an em; glyph 1 also in a strike of 30 of 8 bits a pixel,
    // which is no colour, and one of 40 in grey (20 x 20 pixels, 4 right of the origin, 28 above).
    struct Case {
        uint16_t glyph;
        const char* rows;
        float emSize;
        uint32_t width, height;
        D2D1_RECT_F box;
    };
    const Case cases[] = {
        {1, "pic", 20, 12, 10, {2, -14, 14, -4}},   {2, "f2", 20, 9, 7, {1, -10, 10, -3}},
        {3, "f5a", 20, 8, 8, {3, -12, 11, -4}},     {4, "f5b", 20, 8, 8, {3, -12, 11, -4}},
        {5, "f6", 20, 10, 12, {-1, -15, 9, -3}},    {6, "f7", 20, 7, 9, {0, -9, 7, 0}},
        {7, "f5c", 20, 6, 6, {4, -8, 10, -2}},      {9, "f5d", 20, 6, 6, {4, -8, 10, -2}},
        {1, "pic", 10, 12, 10, {1, -7, 7, -2}},     {2, "f2", 40, 9, 7, {2, -20, 20, -6}},
        {1, nullptr, 30, 20, 20, {3, -21, 18, -6}}, {1, nullptr, 40, 20, 20, {4, -28, 24, -8}},
    };
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    const auto face = fontFace(L"glyphs/bgra-glyphs.ttf");
    ASSERT_NE(face, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "glyph " << c.glyph << " at " << c.emSize);
        const Media::ColorGlyph glyph =
            Media::translateColorGlyph(factory, face.Get(), c.emSize, c.glyph, c.emSize, "test");
        ASSERT_TRUE(glyph.picture);
        const Media::ColorGlyphPicture& picture = *glyph.picture;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_NEAR(picture.box.left, c.box.left, 1e-4);
        EXPECT_NEAR(picture.box.top, c.box.top, 1e-4);
        EXPECT_NEAR(picture.box.right, c.box.right, 1e-4);
        EXPECT_NEAR(picture.box.bottom, c.box.bottom, 1e-4);
        if (c.rows != nullptr) {
            EXPECT_EQ(picture.pixels, writtenRows(c.rows));
        } else {
            EXPECT_EQ(picture.pixels, std::vector<uint32_t>(400, 0xFF808080u));
        }
    }
    // Glyph 8 has no bitmap: it is drawn as its outline.
    EXPECT_TRUE(Media::translateColorGlyph(factory, face.Get(), 20, 8, 20, "test").empty());
}

// A drawing of an SVG glyph against librsvg's of the same document. Wine's Direct2D fills without
// anti-aliasing, so edge pixels differ (a curve's by up to 6 % of its area); inside the shapes
// every pixel is the same, and each colour covers about as much and lies where it does.
void expectDrawnAsReference(const std::vector<uint32_t>& drawn, const std::vector<uint32_t>& reference)
{
    ASSERT_EQ(drawn.size(), reference.size());
    int differing = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        differing += channelDifference(drawn[i], reference[i]) > 24 ? 1 : 0;
    }
    EXPECT_LE(differing, 400);
    for (int shift = 0; shift < 24; shift += 8) {
        const Ink want = inkOf(reference, 64, shift), got = inkOf(drawn, 64, shift);
        SCOPED_TRACE(shift);
        EXPECT_NEAR(got.amount, want.amount, want.amount * 0.08);
        EXPECT_NEAR(got.x, want.x, 0.25);
        EXPECT_NEAR(got.y, want.y, 0.25);
    }
}

TEST_F(ColorGlyphTest, AnSvgGlyphIsDrawnAsLibrsvgDrawsItsDocument)
{
    // Both fonts hold one document for glyphs 1 and 2 (gzip-compressed in the second): glyph 1 is
    // svg-glyph.svg's drawing, glyph 2 a yellow square that must not show in glyph 1.
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> reference = referencePixels(L"glyphs/svg-glyph.png", width, height);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 64u);
    for (const wchar_t* font : {L"svg-glyphs.ttf", L"svg-glyphs-gzip.ttf"}) {
        SCOPED_TRACE(std::filesystem::path(font).string());
        const auto face = fontFace(std::filesystem::path(L"glyphs") / font);
        ASSERT_NE(face, nullptr);
        const Media::ColorGlyph glyph =
            Media::translateColorGlyph(factory, face.Get(), 64, glyphOf(face.Get(), emoji), 64, "test");
        ASSERT_TRUE(glyph.svg);
        // The font's box (its triangle, 0..800 units above the baseline) and the em square above
        // the baseline (ascent 900) are inside the reach.
        EXPECT_LE(glyph.svg->reach.left, 0);
        EXPECT_LE(glyph.svg->reach.top, -0.9f * 64);
        EXPECT_GE(glyph.svg->reach.right, 64);
        // The em square above the baseline, origin at the bottom-left of 64 x 64 pixels.
        const Media::ColorGlyphPicture drawn = Media::drawSvgGlyph(*glyph.svg, 0, 64, 0, 0, 64, 64);
        expectDrawnAsReference(drawn.pixels, reference);
        const auto at = [&](int x, int y) { return drawn.pixels[size_t(y) * 64 + size_t(x)]; };
        EXPECT_LE(channelDifference(at(10, 10), 0xFFFF0000u), 2); // red
        EXPECT_LE(channelDifference(at(32, 32), 0xFF0000FFu), 2); // blue
        EXPECT_LE(channelDifference(at(32, 62), 0x80008000u), 3); // green at half alpha
        EXPECT_EQ(at(2, 2), 0u);
        // Glyph 2 of the same document is its own element only.
        const Media::ColorGlyph other = Media::translateColorGlyph(factory, face.Get(), 64, 2, 64, "test");
        ASSERT_TRUE(other.svg);
        const Media::ColorGlyphPicture yellow = Media::drawSvgGlyph(*other.svg, 0, 0, 0, 0, 64, 64);
        EXPECT_LE(channelDifference(yellow.pixels[size_t(32) * 64 + 32], 0xFFFFFF00u), 2);
    }
}

TEST_F(ColorGlyphTest, AnSvgGlyphTakesItsPaletteColoursFromTheFontsFirstPalette)
{
    // svg-palette-glyphs.ttf: glyph 1 paints with palette variables (an attribute, a style
    // declaration, a missing entry with a fallback, one without, a fallback that is a variable);
    // svg-palette-glyph.svg is the same drawing with the colours they stand for, drawn by librsvg.
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> reference = referencePixels(L"glyphs/svg-palette-glyph.png", width, height);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 64u);
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    const auto face = fontFace(L"glyphs/svg-palette-glyphs.ttf");
    ASSERT_NE(face, nullptr);
    const Media::ColorGlyph glyph = Media::translateColorGlyph(factory, face.Get(), 64, 1, 64, "test");
    ASSERT_TRUE(glyph.svg);
    const Media::ColorGlyphPicture drawn = Media::drawSvgGlyph(*glyph.svg, 0, 64, 0, 0, 64, 64);
    expectDrawnAsReference(drawn.pixels, reference);
    // Inside each shape: entry 0 (orange), entry 1 (blue at half alpha) over it, the fallback of a
    // missing entry (cyan), the group's olive where a variable has no value, and entry 2 (green)
    // as a fallback.
    struct Probe {
        int x, y;
        uint32_t color;
    };
    for (const Probe& p : {Probe{10, 10, 0xFFFF8000u}, Probe{32, 32, 0xFF7F4080u}, Probe{32, 62, 0xFF00FFFFu},
                           Probe{14, 50, 0xFF808000u}, Probe{50, 50, 0xFF00A000u}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const size_t at = size_t(p.y) * 64 + size_t(p.x);
        EXPECT_LE(channelDifference(reference[at], p.color), 2);
        EXPECT_LE(channelDifference(drawn.pixels[at], reference[at]), 2);
    }
}

TEST_F(ColorGlyphTest, TheSystemsColourEmojiDrawsInATextAsItsBitmap)
{
    // Debian's Noto Color Emoji has one strike of 109 pixels an em, whose picture of U+1F600 is
    // 136 x 128 (build/test-data/glyphs/emoji.png, copied out of the font by fontTools): at that
    // size the text shows it unscaled. Chosen by a font tag in a text of another font, it is drawn
    // the same, the emoji form's selector U+FE0F draws nothing, and the letter after the next font
    // tag is that font's.
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> reference = referencePixels(L"glyphs/emoji.png", width, height);
    ASSERT_EQ(width, 136u);
    ASSERT_EQ(height, 128u);
    int left = int(width), top = int(height), right = -1, bottom = -1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if ((reference[y * width + x] >> 24) > 128) {
                left = std::min(left, int(x));
                top = std::min(top, int(y));
                right = std::max(right, int(x));
                bottom = std::max(bottom, int(y));
            }
        }
    }
    struct Case {
        const wchar_t* text;
        const wchar_t* family;
        bool letter;
    };
    const Case cases[] = {
        {L"\U0001F600", L"Noto Color Emoji", false},
        {L"<@Noto Color Emoji>\U0001F600<@DejaVu Sans> A", L"DejaVu Sans", true},
        {L"<@Noto Color Emoji>\U0001F600\uFE0F<@DejaVu Serif> A", L"DejaVu Sans", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::filesystem::path(c.family).string());
        Media::TextDraw draw(c.text, c.family, 109, 0, 0, {}, 0, 0, 0, 0, 0, D2D1::ColorF(1, 1, 1, 1),
                             D2D1::ColorF(0, 0, 0, 1));
        const std::optional<Picture> drawn = drawnText(draw);
        ASSERT_TRUE(drawn);
        const Picture& picture = *drawn;
        // The emoji's advance is 136 pixels; the letter stands a space after it.
        const Picture::Box ink = picture.ink(0.5f, 0, 0, std::min(picture.width, 150));
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR(ink.width(), right - left + 1, 1);
        EXPECT_NEAR(ink.height(), bottom - top + 1, 1);
        // Its colours where they are, not the text's white: the mean difference over the ink.
        double difference = 0;
        int count = 0;
        for (int y = 0; y < ink.height(); ++y) {
            for (int x = 0; x < ink.width(); ++x) {
                const uint32_t want = reference[size_t(top + y) * width + size_t(left + x)];
                const float* got = picture.at(ink.left + x, ink.top + y);
                for (int channel = 0; channel < 3; ++channel) {
                    difference += std::abs(got[channel] - float(want >> (16 - 8 * channel) & 0xFF) / 255.0f);
                }
                ++count;
            }
        }
        EXPECT_LT(difference / (count * 3), 0.06);
        const Picture::Box letter = picture.ink(0.5f, 150, 0, picture.width, picture.height);
        EXPECT_EQ(letter.empty(), !c.letter);
        if (c.letter && !letter.empty()) {
            // About 0.7 em high, in the text's white.
            EXPECT_NEAR(letter.height(), 80, 8);
            const float* leg = picture.at(letter.left + 3, letter.bottom - 2);
            EXPECT_NEAR(leg[0], 1, 0.02);
            EXPECT_NEAR(leg[3], 1, 0.02);
        }
    }
}

} // namespace
