// Every family the font list offers draws in its own glyphs: a family it names that the font
// register lacks (a family only Wine's replacement of another stands for, one with only italic
// faces) draws with the fallback, which the user cannot tell from the family itself.

#include "effect/item/EffectItemFontSelect.h"
#include "media/Direct2DService.h"
#include "media/FontManager.h"
#include "media/TextDraw.h"
#include "support/Direct2DFixture.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <dwrite.h>
#include <wrl/client.h>

#include <optional>

namespace {

class FontListDrawTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }

    static Media::FontManager& fonts() { return System::Singleton<Media::Direct2DService>::get().fontManager; }

    // "A" as a text object in the family draws it, white on transparent black.
    static std::optional<Picture> drawA(const std::wstring& family)
    {
        Media::TextDraw draw(L"A", family, 40, 0, 0, {}, 0, 0, 0, 0, 0, D2D1::ColorF(1, 1, 1, 1),
                             D2D1::ColorF(0, 0, 1, 1));
        return drawnText(draw);
    }

    // The default family, the fallback's first choice, for a scope.
    class DefaultFamily {
    public:
        explicit DefaultFamily(const std::wstring& family) : before_(fonts().defaultFamily)
        {
            fonts().defaultFamily = family;
        }
        ~DefaultFamily() { fonts().defaultFamily = before_; }
        DefaultFamily(const DefaultFamily&) = delete;
        DefaultFamily& operator=(const DefaultFamily&) = delete;

    private:
        const std::wstring before_;
    };

    // Whether the faces named so have an "A" in their character map: the register's face of the
    // name, else DirectWrite's family of the name; a name neither knows must draw one.
    static bool mapsA(const std::wstring& name)
    {
        Microsoft::WRL::ComPtr<IDWriteFont> font;
        for (const Media::FontDefine* define : fonts().getFontListByName()) {
            if (define->name == name) {
                font = define->font;
            }
        }
        Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
        Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (!font &&
            SUCCEEDED(static_cast<IDWriteFactory*>(System::Singleton<Media::Direct2DService>::get().writeFactory.Get())
                          ->GetSystemFontCollection(&collection, FALSE)) &&
            SUCCEEDED(collection->FindFamilyName(name.c_str(), &index, &exists)) && exists &&
            SUCCEEDED(collection->GetFontFamily(index, &family))) {
            family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                         DWRITE_FONT_STYLE_NORMAL, &font);
        }
        BOOL has = TRUE;
        if (font) {
            font->HasCharacter(L'A', &has);
        }
        return has != FALSE;
    }
};

bool samePicture(const std::optional<Picture>& a, const std::optional<Picture>& b)
{
    return a.has_value() == b.has_value() &&
           (!a || (a->width == b->width && a->height == b->height && a->rgba == b->rgba));
}

} // namespace

// Each listed family's "A" against the fallback's, the fallback being a listed family other
// than it; a family whose character map has no "A" (the colour emoji font) draws that letter
// with the fallback by right.
TEST_F(FontListDrawTest, EveryListedFamilyDrawsItsOwnA)
{
    const auto& list = Effect::EffectItemFontSelect::getFontList();
    const std::wstring defaults[] = {L"DejaVu Sans", L"DejaVu Serif"};
    // A missing name for each default: the fallback keeps its last choice for a name.
    std::optional<Picture> fallbacks[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(list.contains(defaults[i])) << "the test prefix lists " << System::wideToUtf8(defaults[i]);
        const DefaultFamily fallback(defaults[i]);
        fallbacks[i] = drawA(L"Family Not Installed Anywhere (" + defaults[i] + L")");
        ASSERT_TRUE(fallbacks[i] && fallbacks[i]->inkCount() > 50);
    }
    ASSERT_FALSE(samePicture(fallbacks[0], fallbacks[1]));

    int compared = 0;
    for (const auto& [value, name] : list.getNames()) {
        const std::wstring& family = *name;
        SCOPED_TRACE(System::wideToUtf8(family));
        if (!mapsA(family)) {
            continue;
        }
        const int other = family == defaults[0] ? 1 : 0;
        const DefaultFamily fallback(defaults[other]);
        const std::optional<Picture> own = drawA(family);
        ASSERT_TRUE(own) << "drew nothing";
        EXPECT_GT(own->inkCount(), 50);
        EXPECT_FALSE(samePicture(own, fallbacks[other])) << "drew the fallback's A";
        ++compared;
    }
    EXPECT_GE(compared, 2);
}

// The list is the font register's names, in its name order: each name the user chooses is one
// the text's drawing finds.
TEST_F(FontListDrawTest, TheListHoldsTheRegistersNames)
{
    std::vector<std::wstring> registered;
    for (const Media::FontDefine* define : fonts().getFontListByName()) {
        registered.push_back(define->name);
    }
    std::vector<std::wstring> listed;
    for (const auto& [value, name] : Effect::EffectItemFontSelect::getFontList().getNames()) {
        listed.push_back(*name);
    }
    EXPECT_EQ(listed, registered);
}
