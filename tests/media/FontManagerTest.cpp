#include "media/FontManager.h"

#include "media/Direct2DService.h"
#include "media/FontFallback.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

std::wstring familyName(IDWriteFont* font)
{
    ComPtr<IDWriteFontFamily> family;
    EXPECT_HRESULT_SUCCEEDED(font->GetFontFamily(&family));
    ComPtr<IDWriteLocalizedStrings> names;
    EXPECT_HRESULT_SUCCEEDED(family->GetFamilyNames(&names));
    UINT32 index = 0;
    BOOL exists = FALSE;
    names->FindLocaleName(L"en-us", &index, &exists);
    wchar_t text[256] = {};
    EXPECT_HRESULT_SUCCEEDED(names->GetString(exists ? index : 0, text, 256));
    return text;
}

// The register is filled by the service; one per suite, as start-up makes one per process.
class FontManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        log = new Support::LogCapture();
        direct2D.emplace(nullptr, L"Family That Is Not Installed");
    }
    static void TearDownTestSuite()
    {
        direct2D.reset();
        delete log;
    }
    static Media::FontManager& fonts() { return System::Singleton<Media::Direct2DService>::get().fontManager; }
    static inline std::optional<System::SingletonHolder<Media::Direct2DService>> direct2D;
    static const Media::FontDefine* find(const std::wstring& name)
    {
        for (const Media::FontDefine* define : fonts().getFontListByName()) {
            if (define->name == name) {
                return define;
            }
        }
        return nullptr;
    }

    static Support::LogCapture* log;
};

Support::LogCapture* FontManagerTest::log = nullptr;

// A collection of the given font files, listed in the given order. Lives on the stack of one test:
// its reference count is not used to free it.
class FileListCollection final : public IDWriteFontCollectionLoader, public IDWriteFontFileEnumerator {
public:
    FileListCollection(IDWriteFactory& factory, std::vector<std::filesystem::path> files)
        : factory(factory), files(std::move(files))
    {
        EXPECT_HRESULT_SUCCEEDED(factory.RegisterFontCollectionLoader(this));
    }
    ~FileListCollection() { factory.UnregisterFontCollectionLoader(this); }

    ComPtr<IDWriteFontCollection> collection()
    {
        ComPtr<IDWriteFontCollection> made;
        EXPECT_HRESULT_SUCCEEDED(factory.CreateCustomFontCollection(this, "", 1, &made));
        return made;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteFontCollectionLoader)) {
            *object = static_cast<IDWriteFontCollectionLoader*>(this);
            return S_OK;
        }
        if (id == __uuidof(IDWriteFontFileEnumerator)) {
            *object = static_cast<IDWriteFontFileEnumerator*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory*, const void*, UINT32,
                                                      IDWriteFontFileEnumerator** enumerator) override
    {
        next = 0;
        *enumerator = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasCurrent) override
    {
        *hasCurrent = next < files.size() ? TRUE : FALSE;
        current.Reset();
        if (next < files.size()) {
            const HRESULT hr = factory.CreateFontFileReference(files[next++].wstring().c_str(), nullptr, &current);
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** file) override
    {
        *file = current.Get();
        if (*file == nullptr) {
            return E_FAIL;
        }
        current->AddRef();
        return S_OK;
    }

private:
    IDWriteFactory& factory;
    std::vector<std::filesystem::path> files;
    size_t next = 0;
    ComPtr<IDWriteFontFile> current;
};

} // namespace

TEST_F(FontManagerTest, OneEntryPerWin32FamilyAndNoItalicOnlyFaces)
{
    const std::vector<Media::FontDefine*> byName = fonts().getFontListByName();
    std::set<std::wstring> names;
    for (const Media::FontDefine* define : byName) {
        names.insert(define->name);
        EXPECT_EQ(define->getSectionName().rfind("Font.", 0), 0u);
    }
    EXPECT_EQ(names.size(), byName.size());
    // Regular and Bold share "DejaVu Sans"; ExtraLight and Condensed carry their own Win32 names.
    EXPECT_TRUE(names.contains(L"DejaVu Sans"));
    EXPECT_TRUE(names.contains(L"DejaVu Sans Condensed"));
    EXPECT_TRUE(names.contains(L"DejaVu Sans Light") || names.contains(L"DejaVu Sans ExtraLight"));
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end(), [](auto* a, auto* b) { return a->name < b->name; }));

    const Media::FontDefine* sans = find(L"DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->font->GetWeight(), DWRITE_FONT_WEIGHT_NORMAL);
    EXPECT_EQ(sans->font->GetStyle(), DWRITE_FONT_STYLE_NORMAL);
}

TEST_F(FontManagerTest, OrderCountsEveryUprightFace)
{
    const std::vector<Media::FontDefine*> byOrder = fonts().getFontListByOrder();
    ASSERT_FALSE(byOrder.empty());
    bool gap = false;
    for (size_t i = 1; i < byOrder.size(); ++i) {
        EXPECT_LT(byOrder[i - 1]->order, byOrder[i]->order);
        gap = gap || byOrder[i]->order > byOrder[i - 1]->order + 1;
    }
    // DejaVu Sans Bold takes a number without an entry of its own.
    EXPECT_TRUE(gap);
}

TEST_F(FontManagerTest, JapaneseFamiliesShownOthersHiddenInJapaneseLocale)
{
    wchar_t locale[85] = {};
    ASSERT_GT(::GetUserDefaultLocaleName(locale, 85), 0);
    if (std::wstring(locale).rfind(L"ja", 0) != 0) {
        GTEST_SKIP() << "the test prefix runs in a Japanese locale";
    }
    const Media::FontDefine* sans = find(L"DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->hide, 1);
    const Media::FontDefine* japanese = nullptr;
    for (const Media::FontDefine* define : fonts().getFontListByName()) {
        if (define->name.find(L"IPA") != std::wstring::npos ||
            define->name.find(L"\u30b4\u30b7\u30c3\u30af") != std::wstring::npos) {
            japanese = define;
        }
    }
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->hide, 0);
    // The log is in the ANSI code page: the Japanese part of the name is left out of the check.
    const auto lines = log->lines();
    const auto markedJapanese = [](const std::string& line) {
        return line.starts_with("INFO|Media::FontManager::registerFont|register font [IPA") && line.ends_with("]*");
    };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), markedJapanese), 2);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "INFO|Media::FontManager::registerFont|register font [DejaVu Sans] "),
        lines.end());
}

TEST_F(FontManagerTest, BoldAndItalicVariants)
{
    // Normal weight + 200 asks 600 of the same family, which offers Bold (700).
    ComPtr<IDWriteFont> bold = fonts().getFont(L"DejaVu Sans", {.bold = true});
    EXPECT_EQ(familyName(bold.Get()), L"DejaVu Sans");
    EXPECT_EQ(bold->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
    ComPtr<IDWriteFont> italic = fonts().getFont(L"DejaVu Sans", {.italic = true});
    EXPECT_NE(italic->GetStyle(), DWRITE_FONT_STYLE_NORMAL);
    EXPECT_EQ(fonts().getFont(L"DejaVu Sans", {}).Get(), find(L"DejaVu Sans")->font.Get());
}

TEST_F(FontManagerTest, UnknownNameFallsBackToFirstFamilyWhenDefaultIsMissing)
{
    ComPtr<IDWriteFontCollection> collection;
    ASSERT_HRESULT_SUCCEEDED(
        static_cast<IDWriteFactory*>(System::Singleton<Media::Direct2DService>::get().writeFactory.Get())
            ->GetSystemFontCollection(&collection));
    ComPtr<IDWriteFontFamily> first;
    ASSERT_HRESULT_SUCCEEDED(collection->GetFontFamily(0, &first));
    ComPtr<IDWriteFont> firstFont;
    ASSERT_HRESULT_SUCCEEDED(first->GetFont(0, &firstFont));

    ComPtr<IDWriteFont> font = fonts().getFont(L"No Such Font", {});
    ASSERT_NE(font.Get(), nullptr);
    EXPECT_EQ(familyName(font.Get()), familyName(firstFont.Get()));
    EXPECT_EQ(font->GetStyle(), DWRITE_FONT_STYLE_NORMAL);
}

// A text in a missing family draws with the face the user interface shows for the missing default
// family: the test prefixes have Wine draw it with "Tahoma", their replacement name for IPA Gothic,
// a name the register never holds ("IPAゴシック" in the Japanese locale). A registered family
// draws in its own face, whatever glyphs of the text it lacks.
TEST_F(FontManagerTest, AMissingFamilyDrawsWithTheFaceDirectWriteDrawsTheDefaultWith)
{
    const std::wstring ipaGothic = L"IPAゴシック";
    EXPECT_EQ(fonts().drawingName(L"Family That Is Not Installed"), ipaGothic);
    EXPECT_EQ(fonts().drawingName(L"DejaVu Serif"), L"DejaVu Serif");
    EXPECT_EQ(Media::findDrawnFamily(fonts(), L"No Such Font"), ipaGothic);
    EXPECT_EQ(Media::findDrawnFamily(fonts(), L"DejaVu Serif"), L"DejaVu Serif");
}

// A family's faces in any order: the register keeps the one nearest the regular face (normal
// stretch first, then normal weight), under the number of the family's first upright face. Wine
// lists a family's faces by their registry names, which put "C059 Bold" before "C059 Roman".
TEST_F(FontManagerTest, AFamilyIsRegisteredWithTheFaceNearestItsRegularOne)
{
    struct Case {
        std::vector<const wchar_t*> faces;
        DWRITE_FONT_WEIGHT weight;
        DWRITE_FONT_STRETCH stretch;
    };
    const Case cases[] = {
        {{L"bold", L"regular"}, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL},
        {{L"regular", L"bold"}, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL},
        {{L"italic", L"bold", L"light", L"regular"}, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL},
        {{L"bold", L"light"}, DWRITE_FONT_WEIGHT_LIGHT, DWRITE_FONT_STRETCH_NORMAL},
        {{L"condensed", L"bold"}, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL},
        {{L"condensed", L"regular"}, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL},
    };
    IDWriteFactory4* factory = System::Singleton<Media::Direct2DService>::get().writeFactory.Get();
    for (const Case& c : cases) {
        std::vector<std::filesystem::path> files;
        std::string trace;
        for (const wchar_t* face : c.faces) {
            files.push_back(Support::testDataFolder() / L"register" / (std::wstring(L"register-") + face + L".ttf"));
            trace += files.back().stem().string() + " ";
        }
        SCOPED_TRACE(trace);
        FileListCollection list(*factory, files);
        const ComPtr<IDWriteFontCollection> collection = list.collection();
        ASSERT_NE(collection, nullptr);
        System::IniFile store;
        Media::FontManager manager;
        manager.registerFont(factory, *collection.Get(), store);
        const std::vector<Media::FontDefine*> registered = manager.getFontListByOrder();
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(registered[0]->name, L"Register Order Test");
        EXPECT_EQ(registered[0]->order, 0);
        EXPECT_EQ(registered[0]->font->GetWeight(), c.weight);
        EXPECT_EQ(registered[0]->font->GetStretch(), c.stretch);
        EXPECT_EQ(registered[0]->font->GetStyle(), DWRITE_FONT_STYLE_NORMAL);
        // Plain text draws with the face kept.
        EXPECT_EQ(manager.getFont(L"Register Order Test", {}).Get(), registered[0]->font.Get());
    }
}
