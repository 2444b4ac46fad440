#include "media/ColorGlyph.h"
#include "media/Direct2DService.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "support/Direct2DFixture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <wrl/client.h>

namespace {

// The test font (tests/media/fonts/make_colour_font.py, 1000 units an em): U+1F600 is a red square
// (100..900 by 100..900 units above the baseline), a blue square inside it (300..700) and a bar
// (100..900 by 0..60) in the text's colour; its plain outline is a triangle. "A" has no colour.
constexpr wchar_t colourFamily[] = L"Colour Glyph Test";
constexpr char32_t emoji = 0x1F600;

class ColorGlyphTest : public Direct2DTest {
protected:
    static Microsoft::WRL::ComPtr<IDWriteFontFace> fontFace()
    {
        IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
        const std::wstring path = (Support::testDataFolder() / L"colour-glyphs.ttf").wstring();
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
    const auto layers = Media::translateColorGlyph(factory, face.Get(), 100, glyphOf(face.Get(), emoji), 100, "test");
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
        draw.layoutText(nullptr);
        Media::ResourceBuffer buffer(uint32_t(draw.imageWidth()), uint32_t(draw.imageHeight()));
        const float clear[4] = {0, 0, 0, 0};
        buffer.clear(clear);
        draw.drawToBuffer(buffer);
        return Picture(buffer);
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

} // namespace
