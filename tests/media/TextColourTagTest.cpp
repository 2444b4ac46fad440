// The colour tag: six hexadecimal digits are a colour, any other group the name of a preset
// colour, which the palettes above the media layer give through their installed lookup.

#include "media/PresetColorLookup.h"
#include "media/TextDraw.h"
#include "support/Direct2DFixture.h"
#include "system/Seam.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

// Two named colours, one of them Japanese, as palette entries may be named.
class TwoPresetColors final : public Media::PresetColorLookup {
public:
    std::optional<Media::RGBF> find(const std::wstring& name) const override
    {
        if (name == L"red") {
            return Media::RGBF{1, 0, 0, 1};
        }
        if (name == L"\u7a7a\u8272") {
            return Media::RGBF{0.5f, 0.75f, 1, 1};
        }
        return std::nullopt;
    }
};

class TextColourTagTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }
};

using Rgb = std::array<float, 3>;

// White glyphs with a blue outline, 40 pixels, as the tag's base colours.
std::optional<Picture> outlinedText(const std::wstring& text)
{
    Media::TextDraw draw(text.c_str(), L"DejaVu Sans", 40, 0.1f, 0, {}, 0, 0, 0, 0, 0, D2D1::ColorF(1, 1, 1, 1),
                         D2D1::ColorF(0, 0, 1, 1));
    return drawnText(draw);
}

// A pixel's own colour, its premultiplied channels divided by its alpha.
Rgb colourAt(const Picture& picture, int x, int y)
{
    const float* p = picture.at(x, y);
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

} // namespace

TEST_F(TextColourTagTest, TheTagsGroupsGiveTheFillAndOutlineColours)
{
    const TwoPresetColors presets;
    const System::SeamInstall<const Media::PresetColorLookup*> installed(Media::PresetColorLookup::seam(), &presets);
    const Rgb white{1, 1, 1}, blue{0, 0, 1}, red{1, 0, 0}, sky{0.5f, 0.75f, 1};
    struct Case {
        const wchar_t* text;
        // Of the last "H".
        Rgb fill;
        Rgb outline;
    };
    const Case cases[] = {
        {L"H<#ff0000>H", red, blue},
        {L"H<#FF0000,ff0000>H", red, red},
        {L"H<#red>H", red, blue},
        {L"H<#\u7a7a\u8272>H", sky, blue},
        {L"H<#red,\u7a7a\u8272>H", red, sky},
        {L"H<#,red>H", white, red},
        {L"H<#no such colour>H", white, blue},
        {L"H<#ff000>H", white, blue},
        {L"H<#red,red>H<#>H", white, blue},
        {L"H<#00ff00,red>H<#,>H", white, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const std::optional<Picture> picture = outlinedText(c.text);
        ASSERT_TRUE(picture);
        const std::vector<Picture::Box> glyphs = picture->columnRuns(0.1f);
        ASSERT_GE(glyphs.size(), 2u);
        const Picture::Box& last = glyphs.back();
        const int middle = (last.top + last.bottom) / 2;
        // The crossbar's middle is fill, the outermost column of the left stem outline.
        const Rgb fill = colourAt(*picture, (last.left + last.right) / 2, middle);
        int edge = last.left;
        while (edge < last.right && picture->alpha(edge, middle) < 0.5f) {
            ++edge;
        }
        const Rgb outline = colourAt(*picture, edge, middle);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(fill[i], c.fill[i], 0.02) << "fill " << i;
            EXPECT_NEAR(outline[i], c.outline[i], 0.02) << "outline " << i;
        }
        // The first "H" keeps the base colours.
        const Picture::Box& first = glyphs.front();
        const Rgb firstFill = colourAt(*picture, (first.left + first.right) / 2, (first.top + first.bottom) / 2);
        EXPECT_NEAR(firstFill[1], 1, 0.02);
    }
}

// Without the palettes' lookup no name is a colour: the base colour stays.
TEST_F(TextColourTagTest, WithoutPresetColoursANameKeepsTheBaseColour)
{
    ASSERT_TRUE(Media::PresetColorLookup::seam().isDefault());
    const std::optional<Picture> picture = outlinedText(L"H<#red>H");
    ASSERT_TRUE(picture);
    const Picture::Box last = picture->columnRuns(0.1f).back();
    const Rgb fill = colourAt(*picture, (last.left + last.right) / 2, (last.top + last.bottom) / 2);
    EXPECT_NEAR(fill[1], 1, 0.02);
}
