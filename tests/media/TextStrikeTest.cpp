// Strike-through: the glyphs of one run share one line, which the tags that change the look end;
// its outline and shadow copies lie under it; a colour glyph gets none of it.

#include "media/TextDraw.h"
#include "resource/FontGlyph.h"
#include "support/Direct2DFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

class TextStrikeTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }
};

using Rgba = std::array<float, 4>;

struct StrikeLook {
    std::wstring font = L"DejaVu Sans";
    float size = 80;
    float decorationRatio = 0;
    float shadowStrength = 0;
};

// The text drawn white with a blue decoration; where its first line's strike-through lies.
struct StruckText {
    std::optional<Picture> picture;
    // The line's band in the picture's rows, and the pen's left edge.
    float top = 0, thickness = 0, left = 0;
};

StruckText struckText(const std::wstring& text, const StrikeLook& look)
{
    Media::TextDraw draw(text.c_str(), look.font, look.size, look.decorationRatio, look.shadowStrength, {}, 0, 0, 0, 0,
                         0, D2D1::ColorF(1, 1, 1, 1), D2D1::ColorF(0, 0, 1, 1));
    StruckText result;
    result.picture = drawnText(draw);
    Resource::FontGlyph font;
    font.setFont(look.font, look.size, {.strikethrough = true}, false);
    if (!draw.lines.empty()) {
        result.top = draw.marginTop + draw.lines[0].ascent - font.strikethroughPosition;
    }
    result.thickness = font.strikethroughThickness;
    result.left = draw.marginLeft;
    return result;
}

float advanceOf(const std::wstring& family, float size, wchar_t character)
{
    Resource::FontGlyph font;
    font.setFont(family, size, {}, false);
    Resource::GlyphInfo glyph;
    font.setGlyph(character, glyph);
    return glyph.advance;
}

bool isColour(const float* pixel, const Rgba& colour)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(pixel[i] - colour[i]) > 0.05f) {
            return false;
        }
    }
    return true;
}

bool samePixel(const float* a, const float* b)
{
    return isColour(a, {b[0], b[1], b[2], b[3]});
}

// The runs of pixels with ink along a row, each as its first and last column.
std::vector<std::pair<int, int>> inkRunsOfRow(const Picture& picture, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < picture.width; ++x) {
        if (picture.alpha(x, y) <= 0.5f) {
            continue;
        }
        if (runs.empty() || runs.back().second != x - 1) {
            runs.push_back({x, x});
        } else {
            runs.back().second = x;
        }
    }
    return runs;
}

} // namespace

TEST_F(TextStrikeTest, OneRunIsOneLineThatTheLookChangingTagsEnd)
{
    // A four-pixel outline: each line stops two pixels short of its ends, so two lines leave a
    // four-pixel gap where they meet, in the empty room between two glyphs.
    const Rgba white{1, 1, 1, 1}, red{1, 0, 0, 1};
    struct Case {
        const wchar_t* text;
        std::vector<Rgba> lines;
    };
    const Case cases[] = {
        {L"<s,,S>H    H    H", {white}},
        {L"<s,,S>H    H<r0>    H", {white}},
        {L"<s,,S>H    H<w0>    H", {white}},
        {L"<s,,S>H    H<#ff0000>    H", {white, red}},
        {L"<s,,S>H    H<s,,S>    H", {white, white}},
        {L"<s,,S>H    H<p+0,+0>    H", {white, white}},
    };
    StrikeLook look;
    look.decorationRatio = 0.05f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const StruckText struck = struckText(c.text, look);
        ASSERT_TRUE(struck.picture);
        const Picture& picture = *struck.picture;
        const int row = int(std::floor(struck.top + struck.thickness / 2));
        const auto runs = inkRunsOfRow(picture, row);
        ASSERT_EQ(runs.size(), c.lines.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i);
            int other = 0;
            // The first and last pixels may be partly covered.
            for (int x = runs[i].first + 1; x < runs[i].second; ++x) {
                other += isColour(picture.at(x, row), c.lines[i]) ? 0 : 1;
            }
            EXPECT_EQ(other, 0);
        }
        // The whole text is struck through, from the first glyph's pen to the last one's advance,
        // less half the outline at each end.
        const float h = advanceOf(look.font, look.size, L'H'), space = advanceOf(look.font, look.size, L' ');
        EXPECT_NEAR(runs.front().first, struck.left + 2, 1.0);
        EXPECT_NEAR(runs.back().second + 1, struck.left + 3 * h + 8 * space - 2, 1.0);
    }
}

TEST_F(TextStrikeTest, TheLinesOutlineAndShadowLieUnderIt)
{
    // Down a column between two glyphs: the shadow copy (decoration colour at the shadow's
    // strength, moved down by the shadow offset), the outline copy (the same brush, as wide as the
    // line and the outline together) and the line itself in the fill colour, in that order.
    struct Case {
        float ratio;
        float shadow;
    };
    const Case cases[] = {{0, 0}, {0.05f, 0}, {0, 0.5f}, {0.05f, 0.5f}, {0.1f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "outline " << c.ratio << ", shadow " << c.shadow);
        StrikeLook look;
        look.decorationRatio = c.ratio;
        look.shadowStrength = c.shadow;
        const StruckText struck = struckText(L"<s,,S>H    H", look);
        ASSERT_TRUE(struck.picture);
        const Picture& picture = *struck.picture;
        const float h = advanceOf(look.font, look.size, L'H'), space = advanceOf(look.font, look.size, L' ');
        const int column = int(struck.left + h + 2 * space);

        const float width = c.ratio * look.size;
        const float offset = c.shadow > 0 ? 0.05f * look.size : 0;
        const float decorationAlpha = c.shadow > 0 ? c.shadow : 1;
        struct Band {
            float top, bottom;
            Rgba colour;
        };
        std::vector<Band> bands;
        if (offset > 0) {
            bands.push_back({struck.top + offset - width / 2,
                             struck.top + offset + struck.thickness + width / 2,
                             {0, 0, decorationAlpha, decorationAlpha}});
        }
        if (width > 0) {
            bands.push_back({struck.top - width / 2,
                             struck.top + struck.thickness + width / 2,
                             {0, 0, decorationAlpha, decorationAlpha}});
        }
        bands.push_back({struck.top, struck.top + struck.thickness, {1, 1, 1, 1}});
        int compared = 0;
        for (int y = 0; y < picture.height; ++y) {
            // Rows an edge passes through depend on how the line is smoothed: left out.
            Rgba expected{0, 0, 0, 0};
            bool edge = false;
            for (const Band& band : bands) {
                edge = edge || (band.top > float(y) && band.top < float(y + 1)) ||
                       (band.bottom > float(y) && band.bottom < float(y + 1));
                if (band.top <= float(y) && band.bottom >= float(y + 1)) {
                    const float a = band.colour[3];
                    for (size_t i = 0; i < 4; ++i) {
                        expected[i] = band.colour[i] + expected[i] * (1 - a);
                    }
                }
            }
            if (edge) {
                continue;
            }
            ++compared;
            const float* got = picture.at(column, y);
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(got[i], expected[i], 0.03) << "row " << y << " channel " << i;
            }
        }
        EXPECT_GT(compared, picture.height / 2);
    }
}

TEST_F(TextStrikeTest, AColourGlyphGetsNoStrikeThroughOutlineOrShadow)
{
    // Debian's colour emoji font draws its space as a plain glyph and U+1F600 as a bitmap. The
    // strike-through of the spaces around the emoji stops at it; with or without an outline and
    // a shadow, the emoji's own pixels are the same.
    StrikeLook look;
    look.font = L"Noto Color Emoji";
    look.size = 109;
    const StruckText plain = struckText(L"  \U0001F600  ", look);
    const StruckText struck = struckText(L"<s,,S>  \U0001F600  ", look);
    ASSERT_TRUE(plain.picture && struck.picture);
    ASSERT_GT(struck.thickness, 2);
    ASSERT_EQ(plain.picture->width, struck.picture->width);
    ASSERT_EQ(plain.picture->height, struck.picture->height);
    const Picture::Box emoji = plain.picture->ink();
    ASSERT_FALSE(emoji.empty());
    int differing = 0;
    for (int y = 0; y < plain.picture->height; ++y) {
        for (int x = emoji.left; x <= emoji.right; ++x) {
            differing += samePixel(struck.picture->at(x, y), plain.picture->at(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
    // The spaces on both sides, as wide as the emoji, are struck through.
    const int row = int(std::floor(struck.top + struck.thickness / 2));
    EXPECT_TRUE(isColour(struck.picture->at(emoji.left - 60, row), {1, 1, 1, 1}));
    EXPECT_TRUE(isColour(struck.picture->at(emoji.right + 60, row), {1, 1, 1, 1}));

    // A four-pixel outline and a shadow: the emoji's ink is as large and has the same pixels.
    StrikeLook decorated = look;
    decorated.decorationRatio = 4.0f / 109;
    decorated.shadowStrength = 1;
    const StruckText outlined = struckText(L"  \U0001F600  ", decorated);
    ASSERT_TRUE(outlined.picture);
    const Picture::Box ink = outlined.picture->ink();
    ASSERT_EQ(ink.width(), emoji.width());
    ASSERT_EQ(ink.height(), emoji.height());
    differing = 0;
    for (int y = 0; y < emoji.height(); ++y) {
        for (int x = 0; x < emoji.width(); ++x) {
            differing += samePixel(outlined.picture->at(ink.left + x, ink.top + y),
                                   plain.picture->at(emoji.left + x, emoji.top + y))
                             ? 0
                             : 1;
        }
    }
    EXPECT_EQ(differing, 0);
}
