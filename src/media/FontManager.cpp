#include "media/FontManager.h"

#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>

namespace Media {

namespace {

constexpr const char* registerPlace = "Media::FontManager::registerFont";
constexpr const char* getFontPlace = "Media::FontManager::getFont";

void check(HRESULT hr, const char* call, const char* place)
{
    if (FAILED(hr)) {
        throw System::Exception::fromHResult(call, place, hr);
    }
}

// The user-locale entry, else the "en-us" one, else the first; found: the user-locale one exists.
UINT32 chooseName(IDWriteLocalizedStrings* names, const wchar_t* userLocale, bool& found)
{
    UINT32 index = 0;
    BOOL exists = FALSE;
    found = false;
    if (userLocale != nullptr && SUCCEEDED(names->FindLocaleName(userLocale, &index, &exists)) && exists) {
        found = true;
        return index;
    }
    if (SUCCEEDED(names->FindLocaleName(L"en-us", &index, &exists)) && exists) {
        return index;
    }
    return 0;
}

std::wstring readName(IDWriteLocalizedStrings* names, UINT32 index, const char* lengthCall, const char* stringCall)
{
    UINT32 length = 0;
    check(names->GetStringLength(index, &length), lengthCall, registerPlace);
    std::wstring text(length + 1, L'\0');
    check(names->GetString(index, text.data(), length + 1), stringCall, registerPlace);
    text.resize(length);
    return text;
}

} // namespace

void FontManager::registerFont(IDWriteFactory4* factory, System::IniFile& store)
{
    writeFactory = factory;
    wchar_t locale[85] = {};
    const bool knownLocale = ::GetUserDefaultLocaleName(locale, 85) > 0;

    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    check(static_cast<IDWriteFactory*>(factory)->GetSystemFontCollection(&collection, FALSE),
          "writeFactory->GetSystemFontCollection", registerPlace);
    const UINT32 count = collection->GetFontFamilyCount();
    fonts.reserve(count);
    for (UINT32 i = 0; i < count; ++i) {
        try {
            Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
            check(collection->GetFontFamily(i, &family), "collection->GetFontFamily", registerPlace);
            registerFamily(family.Get(), knownLocale ? locale : nullptr, store);
        } catch (const System::Exception&) {
            // Already logged; one broken family must not hide the others.
        }
    }
}

void FontManager::registerFamily(IDWriteFontFamily* family, const wchar_t* userLocale, System::IniFile& store)
{
    Microsoft::WRL::ComPtr<IDWriteLocalizedStrings> familyNames;
    check(family->GetFamilyNames(&familyNames), "family->GetFamilyNames", registerPlace);
    bool localized = false;
    const UINT32 nameIndex = chooseName(familyNames.Get(), userLocale, localized);
    const std::wstring familyName =
        readName(familyNames.Get(), nameIndex, "familyNames->GetStringLength", "familyNames->GetString");

    const UINT32 faces = family->GetFontCount();
    for (UINT32 j = 0; j < faces; ++j) {
        Microsoft::WRL::ComPtr<IDWriteFont> font;
        check(family->GetFont(j, &font), "family->GetFont", registerPlace);
        if (font->GetStyle() != DWRITE_FONT_STYLE_NORMAL) {
            continue;
        }
        Microsoft::WRL::ComPtr<IDWriteLocalizedStrings> fontNames;
        BOOL exists = FALSE;
        check(font->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &fontNames, &exists),
              "font->GetInformationalStrings", registerPlace);
        std::wstring win32Name = familyName;
        if (exists && fontNames) {
            bool ignored = false;
            win32Name = readName(fontNames.Get(), chooseName(fontNames.Get(), userLocale, ignored),
                                 "fontNames->GetStringLength", "fontNames->GetString");
        }
        // Every upright face takes an order number, added or not.
        const int order = nextOrder++;
        if (fonts.contains(win32Name)) {
            continue;
        }
        fonts.emplace(win32Name, std::make_unique<FontDefine>(store, win32Name, font, order, localized));
        System::Log::infoW(registerPlace, L"register font [%s]%c", win32Name.c_str(), localized ? L'*' : L' ');
    }
}

Microsoft::WRL::ComPtr<IDWriteFont> FontManager::getFont(const std::wstring& name, FontEmphasis emphasis) const
{
    const bool bold = emphasis.bold;
    const bool italic = emphasis.italic;
    Microsoft::WRL::ComPtr<IDWriteFont> result;
    if (const auto found = fonts.find(name); found != fonts.end()) {
        IDWriteFont* font = found->second->font.Get();
        if (!bold && !italic) {
            return found->second->font;
        }
        Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
        check(font->GetFontFamily(&family), "font->GetFontFamily", getFontPlace);
        int weight = font->GetWeight();
        if (bold) {
            weight = std::clamp(weight + 200, 1, 999);
        }
        const DWRITE_FONT_STYLE style = italic ? DWRITE_FONT_STYLE_ITALIC : font->GetStyle();
        check(family->GetFirstMatchingFont(static_cast<DWRITE_FONT_WEIGHT>(weight), font->GetStretch(), style, &result),
              "family->GetFirstMatchingFont", getFontPlace);
        return result;
    }
    if (!writeFactory) {
        throw System::Exception::fromMessage(getFontPlace, "font register not filled.");
    }
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    check(static_cast<IDWriteFactory*>(writeFactory.Get())->GetSystemFontCollection(&collection, FALSE),
          "System::Singleton<Media::Direct2DService>::get().writeFactory->GetSystemFontCollection", getFontPlace);
    UINT32 index = 0;
    BOOL exists = FALSE;
    check(collection->FindFamilyName(defaultFamily.c_str(), &index, &exists), "collection->FindFamilyName",
          getFontPlace);
    if (!exists) {
        index = 0;
    }
    Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
    check(collection->GetFontFamily(index, &family), "collection->GetFontFamily", getFontPlace);
    check(family->GetFirstMatchingFont(bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL,
                                       italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, &result),
          "family->GetFirstMatchingFont", getFontPlace);
    return result;
}

std::vector<FontDefine*> FontManager::getFontListByName() const
{
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts) {
        list.push_back(define.get());
    }
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) { return a->name < b->name; });
    return list;
}

std::vector<FontDefine*> FontManager::getFontListByOrder() const
{
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts) {
        list.push_back(define.get());
    }
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) { return a->order < b->order; });
    return list;
}

} // namespace Media
