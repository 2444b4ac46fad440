#include "media/TextDraw.h"

#include "OutlineReference.h"
#include "media/Direct2DService.h"
#include "resource/FontGlyph.h"
#include "support/Direct2DFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace {

struct TextOptions {
    std::wstring font = L"DejaVu Sans";
    float size = 40;
    float decorationRatio = 0;
    float shadowStrength = 0;
    bool vertical = false;
    bool roundJoins = false;
    double time = 0;
    double speed = 0;
};

class TextDrawTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }

    // Measures and draws; nothing when the text measures empty.
    static std::optional<Picture> render(const std::wstring& text, const TextOptions& o = {})
    {
        Media::TextDraw draw(text.c_str(), o.font, o.size, o.decorationRatio, o.shadowStrength,
                             {.roundJoins = o.roundJoins, .vertical = o.vertical}, 0, 0, 0, o.time, o.speed,
                             D2D1::ColorF(1, 1, 1, 1), D2D1::ColorF(0, 0, 1, 1));
        return drawnText(draw);
    }
};

} // namespace

TEST_F(TextDrawTest, EmptyTextMeasuresToNothing)
{
    EXPECT_FALSE(render(L"").has_value());
}

TEST_F(TextDrawTest, ColourAndSizeTagsApplyWhereTheyStand)
{
    const auto picture = render(L"H<#ff0000>H<s*2>H");
    ASSERT_TRUE(picture);
    const auto runs = picture->columnRuns();
    ASSERT_EQ(runs.size(), 3u);
    const auto colourOf = [&](const Picture::Box& box) {
        return picture->at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    };
    EXPECT_NEAR(colourOf(runs[0])[0], 1, 0.02);
    EXPECT_NEAR(colourOf(runs[0])[1], 1, 0.02);
    EXPECT_NEAR(colourOf(runs[1])[0], 1, 0.02);
    EXPECT_NEAR(colourOf(runs[1])[1], 0, 0.02);
    EXPECT_NEAR(colourOf(runs[2])[1], 0, 0.02);
    EXPECT_NEAR(double(runs[1].height()), double(runs[0].height()), 1.0);
    EXPECT_NEAR(double(runs[2].height()) / runs[1].height(), 2.0, 0.1);
    EXPECT_NEAR(double(runs[2].width()) / runs[1].width(), 2.0, 0.15);
    // The doubled glyph shares the baseline.
    EXPECT_NEAR(double(runs[2].bottom), double(runs[1].bottom), 1.0);
}

TEST_F(TextDrawTest, VerticalTextRunsTopToBottom)
{
    TextOptions options;
    options.vertical = true;
    const auto picture = render(L"HHH", options);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->height, 2 * picture->width);
    EXPECT_EQ(picture->rowRuns().size(), 3u);
    EXPECT_EQ(picture->columnRuns().size(), 1u);
    // A second line goes left of the first.
    const auto two = render(L"H\nHH", options);
    ASSERT_TRUE(two);
    const auto columns = two->columnRuns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(two->rowRuns(0.5f).size(), 2u);
    EXPECT_GT(columns[0].height(), columns[1].height());
}

TEST_F(TextDrawTest, OutlineAndShadowWidenTheInk)
{
    const auto plain = render(L"H");
    TextOptions outlined;
    outlined.decorationRatio = 0.2f; // 8 pixels, half outside the glyph
    const auto outline = render(L"H", outlined);
    TextOptions shadowed;
    shadowed.shadowStrength = 1; // offset 0.05 x 40 = 2 pixels
    const auto shadow = render(L"H", shadowed);
    ASSERT_TRUE(plain && outline && shadow);

    const auto p = plain->ink(0.3f), o = outline->ink(0.3f), s = shadow->ink(0.3f);
    EXPECT_NEAR(double(o.width() - p.width()), 8.0, 1.5);
    EXPECT_NEAR(double(o.height() - p.height()), 8.0, 1.5);
    EXPECT_NEAR(double(s.width() - p.width()), 2.0, 1.0);
    EXPECT_NEAR(double(s.height() - p.height()), 2.0, 1.0);
    // The outline takes the decoration colour (blue) outside the glyph.
    const float* edge = outline->at(o.left + 1, (o.top + o.bottom) / 2);
    EXPECT_GT(edge[2], 0.5f);
    EXPECT_LT(edge[0], 0.2f);
}

TEST_F(TextDrawTest, RevealShowsGlyphsWhoseTimeHasCome)
{
    struct Case {
        const wchar_t* text;
        double speed;
        double time;
        size_t shown;
    };
    const Case cases[] = {
        {L"HHHHH", 2, 1.0, 3},                                   // elapsed 0, 0.5 and 1.0 reached
        {L"HHHHH", 0, 0.0, 5},                                   // speed 0: everything at once
        {L"<w1>HHHHH", 2, 0.9, 0},                               // a one-second wait first
        {L"HHHH<w*0.5>H", 0, 1.9, 4},                            // four glyphs times 0.5 seconds
        {L"HHHH<w*0.5>H", 0, 2.0, 5}, {L"HH<r1>HHH", 0, 1.0, 4}, // the rate tag starts counting at its place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        TextOptions options;
        options.speed = c.speed;
        options.time = c.time;
        const auto picture = render(c.text, options);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->columnRuns().size(), c.shown);
    }
}

// Only what changes with time marks a text as timed: its picture is kept and reused while it is not.
TEST_F(TextDrawTest, OnlyTagsThatMoveWithTimeMarkTheTextTimed)
{
    struct Case {
        const wchar_t* text;
        double speed;
        bool timed;
    };
    const Case cases[] = {
        {L"Ab", 0, false},         {L"<s96,,,8>Ab", 0, false},
        {L"<s*2>A<s>b", 0, false}, {L"<#ff0000>A<@DejaVu Sans>b", 0, false},
        {L"<p10,10>Ab", 0, false}, {L"Ab", 5, true},
        {L"A<w1>b", 0, true},      {L"A<w*0.5>b", 0, true},
        {L"A<c1>\nb", 0, true},    {L"<r5>Ab", 0, true},
        {L"<s40>A<r2>b", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        Media::TextDraw draw(c.text, L"DejaVu Sans", 40, 0, 0, {}, 0, 0, 0, 0, c.speed, D2D1::ColorF(1, 1, 1, 1),
                             D2D1::ColorF(0, 0, 1, 1));
        draw.layoutText(nullptr);
        EXPECT_EQ(draw.timed, c.timed);
    }
}

TEST_F(TextDrawTest, ClearTagHidesTheFirstPage)
{
    const auto whole = render(L"HHH");
    const auto cleared = render(L"HHH<c>\nHH");
    ASSERT_TRUE(whole && cleared);
    EXPECT_EQ(cleared->width, whole->width);
    EXPECT_EQ(cleared->height, whole->height);
    const auto runs = cleared->columnRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].left, whole->columnRuns()[0].left);
}

TEST_F(TextDrawTest, PlainTextWhereNoTagMatches)
{
    // Tabs and carriage returns take no room; a '<' without a tag, a position tag with one value
    // and a size tag with a lone point are drawn as text.
    EXPECT_EQ(render(L"a\t\rb")->width, render(L"ab")->width);
    EXPECT_EQ(render(L"<x>")->columnRuns().size(), 3u);
    EXPECT_GT(render(L"<p10>H")->width, render(L"H")->width);
    EXPECT_GT(render(L"<s.>H")->width, render(L"H")->width);
    // A valid position tag moves the pen: the glyph lands 30 pixels further right.
    const auto moved = render(L"<p30,0>H");
    EXPECT_NEAR(double(moved->ink().left - render(L"H")->ink().left), 30.0, 1.0);
}

TEST_F(TextDrawTest, TagsWhoseNumbersDoNotReadAreDrawnAsText)
{
    // Each tag below matches the tag grammar, but a number in it has no digits or lies beyond
    // its type: the whole tag is then plain text, as wide as its characters, and the glyph after
    // it keeps the base size at the pen's place.
    const std::wstring beyondFloat = L"1" + std::wstring(40, L'0');
    const std::wstring beyondDouble = L"1" + std::wstring(400, L'0');
    const std::wstring tags[] = {
        L"<s.>",
        L"<s*.>",
        L"<s" + beyondFloat + L">",
        L"<s*" + beyondFloat + L">",
        L"<s10,,B,.>",
        L"<s10,,B," + beyondFloat + L">",
        L"<p.,0>",
        L"<p0,.>",
        L"<p0,0,.>",
        L"<p+" + beyondFloat + L",0>",
        L"<r.>",
        L"<r" + beyondDouble + L">",
        L"<w.>",
        L"<w*" + beyondDouble + L">",
        L"<c.>",
    };
    TextOptions options;
    options.size = 12;
    const auto plainH = render(L"H", options);
    ASSERT_TRUE(plainH);
    for (const std::wstring& tag : tags) {
        SCOPED_TRACE(testing::PrintToString(tag));
        const auto tagged = render(tag + L"H", options);
        ASSERT_TRUE(tagged);
        // Drawn as text: wider than one glyph by about the tag's characters, never a pen moved
        // to a huge place.
        EXPECT_GT(tagged->width, plainH->width * 2);
        EXPECT_LT(tagged->width, plainH->width * 2 * int(tag.size() + 1));
        // The same line height; a glyph reaching a pixel lower may add one row.
        EXPECT_NEAR(tagged->height, plainH->height, 1);
    }
}

TEST_F(TextDrawTest, UnknownFontDrawsWithTheFaceOfTheDefaultFamily)
{
    // The suite's default family is not installed either: the face DirectWrite draws it with
    // stands in, as the user interface shows it.
    const Media::FontManager& fonts = System::Singleton<Media::Direct2DService>::get().fontManager;
    TextOptions unknown;
    unknown.font = L"No Such Font";
    TextOptions standIn;
    standIn.font = fonts.drawingName(fonts.defaultFamily);
    ASSERT_TRUE(fonts.isRegistered(standIn.font));
    const auto a = render(L"Hg", unknown);
    const auto b = render(L"Hg", standIn);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->rgba, b->rgba);
}

TEST_F(TextDrawTest, PerCharacterCellsCarryTheirGlyphAndCentre)
{
    const std::wstring text = L"H<p+30,+0>H";
    Media::TextDraw draw(text.c_str(), L"DejaVu Sans", 40, 0, 0, {}, 0, 0, 0, 0, 0, D2D1::ColorF(1, 1, 1, 1),
                         D2D1::ColorF(0, 0, 0, 1));
    draw.layoutText(nullptr);
    ASSERT_EQ(draw.glyphIndex, 2);
    Media::ResourceBuffer atlas(uint32_t(draw.atlasPixelWidth()), uint32_t(draw.atlasPixelHeight()));
    const float clear[4] = {0, 0, 0, 0};
    atlas.clear(clear);
    draw.split = true;
    draw.drawToBuffer(atlas);

    struct Cell {
        int index;
        float centerX;
        int inkWidth;
    };
    std::vector<Cell> cells;
    draw.splitCharacters(
        atlas, [&](std::unique_ptr<Media::ResourceBuffer> buffer, int index, float, float centerX, float, float) {
            const Picture picture(*buffer);
            cells.push_back({index, centerX, picture.ink().width()});
        });
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].index, 0);
    EXPECT_EQ(cells[1].index, 1);
    EXPECT_GT(cells[0].inkWidth, 20);
    EXPECT_EQ(cells[0].inkWidth, cells[1].inkWidth);
    // The second glyph's centre lies one advance plus the 30-pixel move further right.
    const auto whole = render(text);
    const auto runs = whole->columnRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(double(cells[1].centerX - cells[0].centerX), double(runs[1].left - runs[0].left), 1.5);
}

TEST_F(TextDrawTest, OutlineMatchesAnIndependentDrawOfTheGlyphsOutline)
{
    // Whole glyphs at the size of a title, white with a blue outline, against the reference: no
    // spike off a curve, no stepped edge. Smooth glyphs have no corner, so their miter and round
    // joins agree; "H" has only right angles, whose miter joins are square.
    struct Case {
        wchar_t character;
        float size;
        float ratio;
        bool roundJoins;
        OutlineReference::Corners corners;
    };
    const Case cases[] = {
        {L'O', 96, 0.1f, false, OutlineReference::Corners::Round},
        {L'o', 40, 0.04f, false, OutlineReference::Corners::Round},
        {L'S', 96, 0.1f, true, OutlineReference::Corners::Round},
        {L'e', 96, 0.06f, true, OutlineReference::Corners::Round},
        {L'H', 96, 0.1f, false, OutlineReference::Corners::Square},
    };
    const std::array<float, 4> white{1, 1, 1, 1}, blue{0, 0, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(1, c.character)));
        TextOptions options;
        options.size = c.size;
        options.decorationRatio = c.ratio;
        options.roundJoins = c.roundJoins;
        const auto picture = render(std::wstring(1, c.character), options);
        ASSERT_TRUE(picture);

        Resource::FontGlyph font;
        font.setFont(L"DejaVu Sans", c.size, {}, false);
        Resource::GlyphInfo glyph;
        font.setGlyph(c.character, glyph);
        OutlineReference reference;
        ASSERT_HRESULT_SUCCEEDED(
            font.get()->GetGlyphRunOutline(c.size, &glyph.index, nullptr, nullptr, 1, FALSE, FALSE, &reference));
        const double strokeWidth = c.size * c.ratio;
        // Placed where the drawn glyph's ink centre says: the layout's margins are not the point.
        const auto own = reference.inkCentre(strokeWidth, c.corners);
        const Centre drawn =
            inkCentreOf(picture->width, picture->height, [&](int x, int y) { return picture->alpha(x, y); });
        const auto expected = reference.draw(picture->width, picture->height, drawn.x - own.x, drawn.y - own.y,
                                             strokeWidth, c.corners, white, blue);

        double worst = 0, total = 0;
        int worstX = 0, worstY = 0;
        for (int y = 0; y < picture->height; ++y) {
            for (int x = 0; x < picture->width; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    const double difference = std::abs(picture->at(x, y)[channel] -
                                                       expected[size_t(y) * picture->width + x][size_t(channel)]);
                    total += difference;
                    if (difference > worst) {
                        worst = difference;
                        worstX = x;
                        worstY = y;
                    }
                }
            }
        }
        EXPECT_LT(worst, 0.25) << "at " << worstX << ", " << worstY;
        EXPECT_LT(total / (4.0 * picture->width * picture->height), 0.01);
    }
}

TEST_F(TextDrawTest, OutlinesFarWiderThanTheirGlyphDrawOnlyWhatLandsOnThePicture)
{
    // The outline as wide as the glyph is tall: the sharp corners of "V" make miters of up to
    // five sizes, far past the picture, which only its own pixels are drawn for. The glyph stays
    // white inside a far larger blue outline.
    TextOptions options;
    options.size = 1000;
    options.decorationRatio = 1;
    const auto picture = render(L"V", options);
    ASSERT_TRUE(picture);
    int white = 0, blue = 0;
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            const float* p = picture->at(x, y);
            white += p[0] > 0.98f && p[2] > 0.98f ? 1 : 0;
            blue += p[0] < 0.02f && p[2] > 0.98f ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20000);
    EXPECT_GT(blue, 4 * white);
}
