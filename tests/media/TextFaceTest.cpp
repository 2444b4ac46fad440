// A text is drawn in one face at a time: a character the face lacks is its missing-glyph shape,
// never a glyph of another family, and an emoji is in colour only in a colour font.

#include "OutlineReference.h"
#include "media/Direct2DService.h"
#include "media/TextDraw.h"
#include "resource/FontGlyph.h"
#include "support/Direct2DFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class TextFaceTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }
};

std::optional<Picture> whiteText(const std::wstring& text, const std::wstring& family, float size)
{
    Media::TextDraw draw(text.c_str(), family, size, 0, 0, {}, 0, 0, 0, 0, 0, D2D1::ColorF(1, 1, 1, 1),
                         D2D1::ColorF(0, 0, 0, 1));
    return drawnText(draw);
}

// The characters' glyphs of the face, missing ones as glyph 0, set one after another at their
// design advances and filled by the independent reference, white.
struct GlyphRun {
    std::vector<UINT16> indices;
    OutlineReference outline;
};

void makeRun(GlyphRun& run, const std::wstring& family, float size, const std::vector<UINT32>& characters)
{
    Resource::FontGlyph font;
    font.setFont(family, size, {}, false);
    DWRITE_FONT_METRICS1 metrics{};
    font.get()->GetMetrics(&metrics);
    run.indices.resize(characters.size());
    ASSERT_HRESULT_SUCCEEDED(
        font.get()->GetGlyphIndices(characters.data(), UINT32(characters.size()), run.indices.data()));
    std::vector<DWRITE_GLYPH_METRICS> glyphs(characters.size());
    ASSERT_HRESULT_SUCCEEDED(
        font.get()->GetDesignGlyphMetrics(run.indices.data(), UINT32(run.indices.size()), glyphs.data(), FALSE));
    std::vector<FLOAT> advances;
    for (const DWRITE_GLYPH_METRICS& glyph : glyphs) {
        advances.push_back(float(glyph.advanceWidth) * size / float(metrics.designUnitsPerEm));
    }
    ASSERT_HRESULT_SUCCEEDED(font.get()->GetGlyphRunOutline(size, run.indices.data(), advances.data(), nullptr,
                                                            UINT32(run.indices.size()), FALSE, FALSE, &run.outline));
}

// The picture against the run, placed where the picture's ink centre says.
void expectDrawnAsRun(const Picture& picture, const OutlineReference& run)
{
    const auto own = run.inkCentre(0, OutlineReference::Corners::Round);
    const Centre drawn = inkCentreOf(picture.width, picture.height, [&](int x, int y) { return picture.alpha(x, y); });
    const std::array<float, 4> white{1, 1, 1, 1};
    const auto expected = run.draw(picture.width, picture.height, drawn.x - own.x, drawn.y - own.y, 0,
                                   OutlineReference::Corners::Round, white, white);
    double worst = 0, total = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                const double difference =
                    std::abs(picture.at(x, y)[channel] - expected[size_t(y) * picture.width + x][size_t(channel)]);
                total += difference;
                worst = std::max(worst, difference);
            }
        }
    }
    EXPECT_LT(worst, 0.25);
    EXPECT_LT(total / (4.0 * picture.width * picture.height), 0.01);
}

} // namespace

TEST_F(TextFaceTest, ACharacterTheFaceLacksIsItsMissingGlyphShape)
{
    // DejaVu Serif has no Japanese: "A日" is its own "A" and its missing-glyph box, not a family
    // with both. The suite's default family is missing, so the face DirectWrite draws it with
    // stands in; it has no emoji, and U+1F600 is its missing-glyph shape, in the text's white.
    const Media::FontManager& fonts = System::Singleton<Media::Direct2DService>::get().fontManager;
    const std::wstring standIn = fonts.drawingName(fonts.defaultFamily);
    ASSERT_TRUE(fonts.isRegistered(standIn));
    struct Case {
        std::wstring text;
        std::wstring family;
        std::wstring face;
        std::vector<UINT32> characters;
    };
    const Case cases[] = {
        {L"A\u65e5", L"DejaVu Serif", L"DejaVu Serif", {U'A', 0x65e5}},
        {L"\U0001F600", L"", standIn, {0x1F600}},
        {L"\U0001F600", L"No Such Font", standIn, {0x1F600}},
    };
    constexpr float size = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " in " + testing::PrintToString(c.family));
        GlyphRun run;
        makeRun(run, c.face, size, c.characters);
        ASSERT_EQ(run.indices.back(), 0) << "the face lacks the last character";
        const std::optional<Picture> picture = whiteText(c.text, c.family, size);
        ASSERT_TRUE(picture);
        ASSERT_GT(picture->inkCount(), 100);
        expectDrawnAsRun(*picture, run.outline);
    }
}
