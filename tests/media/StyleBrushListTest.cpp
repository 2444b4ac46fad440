/*
 * Tests the style brush table and the Direct2D brushes made from it, drawing on a software render
 * target backed by a 64 x 64 WIC bitmap. read() answers style keys from colors_, which a test may
 * edit before a brush is made. list_ reads through read() and needs setTarget before any brush is
 * created. Colours are compared as 0xRRGGBB through rgb(), and drawn results are checked one pixel
 * at a time with pixel().
 */
#include "media/StyleBrushList.h"
#include "media/Direct2DService.h"
#include "media/RenderTarget.h"
#include "media/VectorIcon.h"

#include "system/Singleton.h"

#include <gtest/gtest.h>
#include <wincodec.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;
using Brush = Media::StyleBrushList::Brush;

namespace {

class StyleBrushListTest : public ::testing::Test {
protected:
    StyleBrushListTest()
    {
        // The WIC bitmap is what the software target draws into, so results can be read back
        // without a GPU.
        EXPECT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_PPV_ARGS(wic_.GetAddressOf())));
        EXPECT_HRESULT_SUCCEEDED(
            wic_->CreateBitmap(size, size, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap_));
        // Premultiplied BGRA at 96 DPI matches the bitmap's 32bppPBGRA format, so one DIP is one
        // pixel.
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
        EXPECT_HRESULT_SUCCEEDED(System::Singleton<Media::Direct2DService>::get().factory->CreateWicBitmapRenderTarget(
            bitmap_.Get(), properties, &target_));
        // The list makes its brushes on this target, so this must come before any get, solid or
        // gradient call.
        list_.setTarget(target_.Get());
    }

    // A style file in memory; absent keys read as empty values.
    System::IniFile::VALUE read(const char* key) const
    {
        const auto found = colors_.find(key);
        return found == colors_.end() ? System::IniFile::VALUE() : System::IniFile::VALUE(found->second);
    }

    static uint32_t rgb(const D2D1_COLOR_F& color)
    {
        // Each channel is rounded to 0..255 and packed as RRGGBB with alpha dropped; for example
        // 16/255 rounds back to 0x10. Alpha checks therefore read GetColor().a directly.
        const auto byte = [](float value) { return static_cast<uint32_t>(std::lround(value * 255.0f)); };
        return byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b);
    }

    uint32_t solidColor(Brush brush) { return rgb(list_.solid(brush)->GetColor()); }

    // 0xAARRGGBB of a pixel, premultiplied.
    uint32_t pixel(int x, int y)
    {
        uint32_t value = 0;
        const WICRect area{x, y, 1, 1};
        // A 4-byte stride and buffer size fit exactly one 32-bit pixel.
        EXPECT_HRESULT_SUCCEEDED(bitmap_->CopyPixels(&area, 4, 4, reinterpret_cast<BYTE*>(&value)));
        return value;
    }

    static constexpr UINT size = 64;
    System::SingletonHolder<Media::Direct2DService> direct2D_;
    ComPtr<IWICImagingFactory> wic_;
    ComPtr<IWICBitmap> bitmap_;
    ComPtr<ID2D1RenderTarget> target_;
    // A comma list gives one colour per element. Eight digits carry alpha, as Border's 0x80 shows
    // below. The value for Text cannot be parsed.
    std::map<std::string, std::string> colors_{
        {"Background", "102030"},    {"Border", "80808080"},           {"FooterProgress", "111111,222222"},
        {"LevelMeterRed", "ff0000"}, {"ObjectVideo", "000000,ffffff"}, {"ObjectAudio", "a5604a,75402f"},
        {"Text", "not a colour"}};
    // The lambda captures this, so it must be declared after colors_. Keys are read when a brush
    // is made, not here.
    Media::StyleBrushList list_{[this](const char* key) { return read(key); }};
};

// Pins Brush values to table positions, so reordering or inserting entries fails these checks.
// Border feeds both Border and BorderHalf, and ObjectAudio and ObjectWaveform likewise back two
// entries each.
TEST(StyleBrushListTable, HoldsTheSeventyEightEntriesInTheirOrder)
{
    const auto& entries = Media::StyleBrushList::entries;
    ASSERT_EQ(entries.size(), 78u);
    EXPECT_STREQ(entries[0].key, "Background");
    EXPECT_STREQ(entries[static_cast<size_t>(Brush::BorderHalf)].key, "Border");
    EXPECT_EQ(static_cast<size_t>(Brush::BorderHalf), 9u);
    EXPECT_EQ(static_cast<size_t>(Brush::ButtonBody), 17u);
    EXPECT_EQ(static_cast<size_t>(Brush::ObjectVideo), 34u);
    EXPECT_EQ(entries[static_cast<size_t>(Brush::ObjectAudioFade)].kind, Media::StyleBrushList::Kind::Fade);
    EXPECT_EQ(static_cast<size_t>(Brush::ObjectAudioFade), 44u);
    EXPECT_EQ(static_cast<size_t>(Brush::OutsideDisplay), 71u);
    EXPECT_STREQ(entries[77].key, "LevelMeterGreen");
    EXPECT_EQ(entries[77].kind, Media::StyleBrushList::Kind::Element1);
    // Every key but the ones used twice appears once.
    std::multiset<std::string> keys;
    for (const auto& entry : entries) {
        keys.insert(entry.key);
    }
    EXPECT_EQ(keys.count("Border"), 2u);
    EXPECT_EQ(keys.count("ObjectAudio"), 2u);
    EXPECT_EQ(keys.count("ObjectWaveform"), 2u);
    EXPECT_EQ(keys.count("Background"), 1u);
}

// FooterProgress's list 111111,222222 gives its first colour to FooterProgress and its second to
// FooterProgressBar.
TEST_F(StyleBrushListTest, SolidIndexedAndHalfBrushesTakeTheirColour)
{
    EXPECT_EQ(solidColor(Brush::Background), 0x102030u);
    EXPECT_EQ(solidColor(Brush::FooterProgress), 0x111111u);
    EXPECT_EQ(solidColor(Brush::FooterProgressBar), 0x222222u);
    // A list of one colour serves for both elements.
    EXPECT_EQ(solidColor(Brush::LevelMeterRed), 0xff0000u);
    EXPECT_EQ(solidColor(Brush::LevelMeterRedOff), 0xff0000u);
    // The half entry halves the key's own alpha.
    EXPECT_NEAR(list_.solid(Brush::Border)->GetColor().a, 128.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(list_.solid(Brush::BorderHalf)->GetColor().a, 64.0f / 255.0f, 1e-3f);
    // Made once: the same brush each time.
    EXPECT_EQ(list_.get(Brush::Background), list_.get(Brush::Background));
}

TEST_F(StyleBrushListTest, AnIndexPastTheListTakesItsLastColour)
{
    colors_["Triple"] = "010101,020202,030303";
    ComPtr<ID2D1SolidColorBrush> brush;
    // createBrushIndexed reads the key at call time, so the value added to colors_ just above is
    // seen. Index 5 of three colours gives 030303.
    list_.createBrushIndexed("Triple", 5, &brush);
    EXPECT_EQ(rgb(brush->GetColor()), 0x030303u);
}

TEST_F(StyleBrushListTest, MissingOrMalformedKeysDrawInTheFallbackColourWithoutThrowing)
{
    // "Text" is malformed, "Grouping" absent.
    EXPECT_NO_THROW(list_.get(Brush::Text));
    // rgb() drops alpha, so only the fallback's colour channels are compared.
    EXPECT_EQ(solidColor(Brush::Text), rgb(Media::StyleBrushList::fallbackColor));
    EXPECT_EQ(solidColor(Brush::Grouping), rgb(Media::StyleBrushList::fallbackColor));
    EXPECT_NO_THROW(list_.gradient(Brush::ObjectControl));
    // Every entry of an empty style file can be made.
    Media::StyleBrushList empty([](const char*) { return System::IniFile::VALUE(); });
    empty.setTarget(target_.Get());
    // count covers every Brush, gradient and fade kinds included, so each kind must be made with
    // no colours at all.
    for (size_t i = 0; i < Media::StyleBrushList::count; ++i) {
        EXPECT_NE(empty.get(Brush(i)), nullptr) << i;
    }
}

TEST_F(StyleBrushListTest, GradientsRunFirstToLastAndFadesFromTransparent)
{
    // ObjectVideo's list 000000,ffffff gives black first and white last. ObjectAudioFade uses
    // ObjectAudio's second colour, 75402f, at both ends, with alpha 0 at the first and 1 at the
    // last.
    const auto video = list_.readColors(Brush::ObjectVideo);
    EXPECT_EQ(rgb(video.first), 0x000000u);
    EXPECT_EQ(rgb(video.last), 0xffffffu);
    const auto fade = list_.readColors(Brush::ObjectAudioFade);
    EXPECT_EQ(rgb(fade.first), 0x75402fu);
    EXPECT_EQ(fade.first.a, 0.0f);
    EXPECT_EQ(rgb(fade.last), 0x75402fu);
    EXPECT_EQ(fade.last.a, 1.0f);

    // Filled over a 64-pixel row: black at the left, white at the right.
    ID2D1LinearGradientBrush* gradient = list_.gradient(Brush::ObjectVideo);
    Media::RenderTarget render;
    render.target = target_.Get();
    render.beginDraw();
    // The gradient runs along x. The low byte of pixel() is blue, near 0 at the left column and
    // near 0xFF at the right.
    render.fillRectangleHorizontalGradient(0, 0, size, size, gradient);
    render.endDraw();
    EXPECT_LT(pixel(0, 10) & 0xFF, 0x10u);
    EXPECT_GT(pixel(size - 1, 10) & 0xFF, 0xF0u);
    // Asking for the wrong kind of brush throws: a gradient entry has no solid brush, and a solid
    // entry has no gradient.
    EXPECT_THROW(list_.solid(Brush::ObjectVideo), System::Exception);
    EXPECT_THROW(list_.gradient(Brush::Background), System::Exception);
}

TEST_F(StyleBrushListTest, DrawIconMapsTheUnitBoxAndStrokesLinesInHeightUnits)
{
    ComPtr<ID2D1SolidColorBrush> white;
    ASSERT_HRESULT_SUCCEEDED(target_->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &white));
    Media::RenderTarget render;
    render.target = target_.Get();
    // Drawing is shifted by origin, so every expected pixel adds 8 to its place in the icon.
    render.origin = {8, 8};
    render.beginDraw();
    target_->Clear(D2D1::ColorF(0, 0, 0, 1));
    // The stop square covers a quarter to three quarters of the box.
    render.drawIcon(Media::Icons::stop, 0.0f, 0.0f, 40.0f, 40.0f, white.Get());
    render.endDraw();
    // In a 40-pixel box the square spans 10..30, so 11 and 20 are lit and 9 and 31 stay black.
    EXPECT_EQ(pixel(8 + 20, 8 + 20), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(8 + 11, 8 + 11), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(8 + 9, 8 + 9), 0xFF000000u);
    EXPECT_EQ(pixel(8 + 31, 8 + 31), 0xFF000000u);

    render.beginDraw();
    target_->Clear(D2D1::ColorF(0, 0, 0, 1));
    // The minus line: from 0.15 to 0.7 across at half height, 0.15 of the height thick.
    render.drawIcon(Media::Icons::sliderMinus, 0.0f, 0.0f, 40.0f, 40.0f, white.Get());
    render.endDraw();
    // At height 40 the line runs x 6..28 and is 6 thick about y 20, covering 17..23. So (20,17) is
    // lit, while (20,14) and (36,20) are black.
    EXPECT_EQ(pixel(8 + 20, 8 + 20), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(8 + 20, 8 + 17), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(8 + 20, 8 + 14), 0xFF000000u);
    EXPECT_EQ(pixel(8 + 36, 8 + 20), 0xFF000000u);
}

} // namespace
