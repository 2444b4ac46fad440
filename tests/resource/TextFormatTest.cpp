/*
 * Tests the text format list, a font face's metrics and the GDI font list against a Direct2D
 * service held for the whole suite. Font settings live in an in-memory IniFile that the list reads
 * through the lookup lambda from makeList, so each test writes its [Font] values before building
 * the list. A setting gives a size and, after a comma, a family, and the list's default family is
 * used when the setting names none.
 */
#include "resource/TextFormatList.h"

#include "media/Direct2DService.h"
#include "resource/FontFace.h"
#include "resource/GdiFontList.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TextFormatTest : public ::testing::Test {
protected:
    // Created once before the first test and released after the last, so all tests share one
    // service.
    static void SetUpTestSuite() { direct2D.emplace(); }
    static void TearDownTestSuite() { direct2D.reset(); }
    static inline std::optional<System::SingletonHolder<Media::Direct2DService>> direct2D;

    // A list over [Font] values held in memory.
    Resource::TextFormatList makeList()
    {
        // The lambda captures the fixture, so the list must not outlive it; the second argument is
        // the family used when a setting names none.
        return Resource::TextFormatList(
            [this](const char* key) -> const System::IniFile::VALUE& { return style.getValue("Font", key); },
            L"DejaVu Sans");
    }

    System::IniFile style;
};

} // namespace

TEST_F(TextFormatTest, FormatsFollowTheFontSettings)
{
    style.getValue("Font", "Control").text = "12";
    style.getValue("Font", "Log").text = "11,DejaVu Serif";
    Resource::TextFormatList list = makeList();

    EXPECT_FLOAT_EQ(list[Resource::TextFormatList::Control].createResource()->GetFontSize(), 12.0f);
    EXPECT_EQ(list[Resource::TextFormatList::Control].getName(), L"DejaVu Sans");
    // ControlSmall has no setting here and comes out at 0.8 x Control's 12 = 9.6.
    EXPECT_FLOAT_EQ(list[Resource::TextFormatList::ControlSmall].createResource()->GetFontSize(), 9.6f);
    EXPECT_EQ(list[Resource::TextFormatList::ControlSmall].getName(), L"DejaVu Sans");
    EXPECT_FLOAT_EQ(list[Resource::TextFormatList::Log].createResource()->GetFontSize(), 11.0f);
    EXPECT_EQ(list[Resource::TextFormatList::Log].getName(), L"DejaVu Serif");
    EXPECT_EQ(list[Resource::TextFormatList::Log].createResource()->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);
}

TEST_F(TextFormatTest, MissingSettingThrowsAtFirstUse)
{
    Resource::TextFormatList list = makeList();
    // Building the list does not throw; the exception comes from createResource on the unset
    // Footer entry.
    EXPECT_THROW(list[Resource::TextFormatList::Footer].createResource(), System::Exception);
}

TEST_F(TextFormatTest, HeightIsMeasuredOnceAndTrimmingClampsWidth)
{
    style.getValue("Font", "Control").text = "20";
    Resource::TextFormatList list = makeList();
    Resource::TextFormat& format = list[Resource::TextFormatList::Control];
    const float height = format.getHeight();
    EXPECT_GT(height, 20.0f);
    EXPECT_LT(height, 30.0f);
    // Exact equality on the second call shows the measured height is kept rather than measured
    // again.
    EXPECT_EQ(format.getHeight(), height);
    EXPECT_EQ(format.getTrimmingSign(), format.getTrimmingSign());

    Resource::TextLayout layout(format.createResource(), L"some text");
    // A negative width gives a max width of 0, not a negative one.
    layout.setTrimming(-5, format.getTrimmingSign());
    EXPECT_EQ(layout.createResource()->GetMaxWidth(), 0.0f);
    layout.setTrimming(40, format.getTrimmingSign());
    EXPECT_EQ(layout.createResource()->GetMaxWidth(), 40.0f);
}

TEST_F(TextFormatTest, VerticalFaceMetricsComeFromTheSize)
{
    Resource::FontFace face;
    // With the last argument true, line height equals the size and ascent is half of it, 30 and
    // 15; with false, the line height exceeds 30.
    face.setFont(L"DejaVu Sans", 30, {.strikethrough = true}, true);
    EXPECT_EQ(face.lineHeight, 30.0f);
    EXPECT_EQ(face.ascent, 15.0f);
    EXPECT_GT(face.strikethroughThickness, 0.0f);
    face.setFont(L"DejaVu Sans", 30, {}, false);
    EXPECT_GT(face.lineHeight, 30.0f);
    EXPECT_EQ(face.strikethroughThickness, 0.0f);
}

TEST(GdiFontListTest, MakesNormalAndBoldFonts)
{
    // A size of 12.9 yields lfHeight -12, truncated; a negative height in GDI asks for that
    // character height rather than cell height.
    Resource::GdiFontList fonts(12.9f, L"DejaVu Sans");
    LOGFONTW normal{}, bold{};
    ASSERT_NE(::GetObjectW(fonts.normal, sizeof(normal), &normal), 0);
    ASSERT_NE(::GetObjectW(fonts.bold, sizeof(bold), &bold), 0);
    EXPECT_EQ(normal.lfHeight, -12);
    EXPECT_EQ(normal.lfWeight, FW_NORMAL);
    EXPECT_EQ(bold.lfWeight, FW_BOLD);
    EXPECT_EQ(std::wstring(bold.lfFaceName), L"DejaVu Sans");
}
