/*
 * Fills the font register from the system collection and answers lookups against it. Registration
 * walks every upright face, names it by its Win32 family name in the user's locale, and keeps one
 * FontDefine per name, holding the face nearest the regular one. getFont serves registered names
 * from that kept face and uses the default family, or the collection's first, for any other name.
 * registeredNames, registeredName and drawingName name fonts the same way without touching the
 * register, but drawingName needs the factory that registration stores.
 */
#include "media/FontManager.h"

#include "media/DrawnFamily.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace Media {

namespace {

constexpr const char* registerPlace = "Media::FontManager::registerFont";
constexpr const char* getFontPlace = "Media::FontManager::getFont";

// Turns a failed HRESULT into an exception that carries the call and the place; success passes
// silently.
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
    // A null locale skips the user lookup; if no entry matches, index 0 is used whether or not the
    // collection has an "en-us" entry.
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
    // One extra character for the terminator GetString writes, which resize then drops.
    std::wstring text(length + 1, L'\0');
    check(names->GetString(index, text.data(), length + 1), stringCall, registerPlace);
    text.resize(length);
    return text;
}

// The user's locale name; empty when the system gives none.
std::wstring userLocaleName()
{
    wchar_t locale[85] = {};
    return ::GetUserDefaultLocaleName(locale, 85) > 0 ? locale : L"";
}

// The family's name in the user's language (localized: it has one), else in English, else the first.
std::wstring chosenFamilyName(IDWriteFontFamily& family, const wchar_t* userLocale, bool& localized)
{
    Microsoft::WRL::ComPtr<IDWriteLocalizedStrings> familyNames;
    check(family.GetFamilyNames(&familyNames), "family->GetFamilyNames", registerPlace);
    const UINT32 nameIndex = chooseName(familyNames.Get(), userLocale, localized);
    return readName(familyNames.Get(), nameIndex, "familyNames->GetStringLength", "familyNames->GetString");
}

// The face's Win32 family name, chosen as the family's name is; the family's name without one.
std::wstring win32FamilyName(IDWriteFont& font, const std::wstring& familyName, const wchar_t* userLocale)
{
    Microsoft::WRL::ComPtr<IDWriteLocalizedStrings> fontNames;
    BOOL exists = FALSE;
    check(font.GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &fontNames, &exists),
          "font->GetInformationalStrings", registerPlace);
    // Fonts without Win32 family names are filed under the family's chosen name.
    if (!exists || !fontNames) {
        return familyName;
    }
    bool ignored = false;
    return readName(fontNames.Get(), chooseName(fontNames.Get(), userLocale, ignored), "fontNames->GetStringLength",
                    "fontNames->GetString");
}

// One upright face of the collection under the name the register gives it.
struct UprightFace {
    std::wstring name;
    Microsoft::WRL::ComPtr<IDWriteFont> font;
    // The family has a name in the user's language.
    bool localized = false;
};

// Every upright face of the collection, in order (italic and oblique faces are never registered).
// A failure ends its family, logged by the exception: one broken family must not hide the others.
void forEachUprightFace(IDWriteFontCollection& collection, const wchar_t* userLocale,
                        const std::function<void(const UprightFace&)>& each)
{
    const UINT32 count = collection.GetFontFamilyCount();
    for (UINT32 i = 0; i < count; ++i) {
        try {
            Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
            check(collection.GetFontFamily(i, &family), "collection->GetFontFamily", registerPlace);
            bool localized = false;
            const std::wstring familyName = chosenFamilyName(*family.Get(), userLocale, localized);
            const UINT32 faces = family->GetFontCount();
            for (UINT32 j = 0; j < faces; ++j) {
                Microsoft::WRL::ComPtr<IDWriteFont> font;
                check(family->GetFont(j, &font), "family->GetFont", registerPlace);
                // Only normal-style faces pass; italic and oblique ones never reach the callback.
                if (font->GetStyle() == DWRITE_FONT_STYLE_NORMAL) {
                    each({win32FamilyName(*font.Get(), familyName, userLocale), font, localized});
                }
            }
        } catch (const System::Exception&) {
            // Already logged.
        }
    }
}

// The face lies nearer the family's regular face than the kept one: normal stretch first, then
// normal weight; the kept one wins a tie.
bool nearerRegular(IDWriteFont& face, IDWriteFont& kept)
{
    // Compared as a pair: stretch distance first, weight only on a tie. Bold (stretch 5, weight
    // 700) gives (0, 300) and Regular gives (0, 0), so Regular replaces it; Light 300 and Medium
    // 500 both give (0, 100), and the kept one stays.
    const auto distance = [](IDWriteFont& font) {
        return std::pair(std::abs(int(font.GetStretch()) - int(DWRITE_FONT_STRETCH_NORMAL)),
                         std::abs(int(font.GetWeight()) - int(DWRITE_FONT_WEIGHT_NORMAL)));
    };
    return distance(face) < distance(kept);
}

} // namespace

void FontManager::registerFont(IDWriteFactory4* factory, System::IniFile& store)
{
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    check(static_cast<IDWriteFactory*>(factory)->GetSystemFontCollection(&collection, FALSE),
          "writeFactory->GetSystemFontCollection", registerPlace);
    registerFont(factory, *collection.Get(), store);
}

void FontManager::registerFont(IDWriteFactory4* factory, IDWriteFontCollection& collection, System::IniFile& store)
{
    // Stored first: drawingName and getFont's fallback path depend on it even when the collection
    // has no upright faces.
    writeFactory = factory;
    const std::wstring locale = userLocaleName();
    fonts.reserve(collection.GetFontFamilyCount());
    forEachUprightFace(collection, locale.empty() ? nullptr : locale.c_str(), [&](const UprightFace& face) {
        // Every upright face takes an order number, added or not.
        const int order = nextOrder++;
        if (const auto found = fonts.find(face.name); found != fonts.end()) {
            // The family's regular face, wherever the collection lists it: Wine lists a family's
            // faces by their registry names, which puts "Bold" before "Regular" and "Roman".
            if (nearerRegular(*face.font.Get(), *found->second->font.Get())) {
                // Only the face is replaced; the FontDefine keeps the order and the localized flag
                // of the first face under that name.
                found->second->font = face.font;
            }
            return;
        }
        fonts.emplace(face.name, std::make_unique<FontDefine>(store, face.name, face.font, order, face.localized));
        // An asterisk marks a family that has a name in the user's language.
        System::Log::infoW(registerPlace, L"register font [%s]%c", face.name.c_str(), face.localized ? L'*' : L' ');
    });
}

// Works on a fresh system collection and leaves the register alone; sort and unique merge the
// names that several families share. Empty when the collection cannot be had.
std::vector<std::wstring> FontManager::registeredNames(IDWriteFactory& factory)
{
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory.GetSystemFontCollection(&collection, FALSE))) {
        return {};
    }
    const std::wstring locale = userLocaleName();
    std::vector<std::wstring> names;
    forEachUprightFace(*collection.Get(), locale.empty() ? nullptr : locale.c_str(),
                       [&names](const UprightFace& face) { names.push_back(face.name); });
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The name registration would give the font's family; empty when any step throws.
std::wstring FontManager::registeredName(IDWriteFont& font)
{
    const std::wstring locale = userLocaleName();
    const wchar_t* userLocale = locale.empty() ? nullptr : locale.c_str();
    try {
        Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
        check(font.GetFontFamily(&family), "font->GetFontFamily", registerPlace);
        bool localized = false;
        return win32FamilyName(font, chosenFamilyName(*family.Get(), userLocale, localized), userLocale);
    } catch (const System::Exception&) {
        return {};
    }
}

std::wstring FontManager::drawingName(const std::wstring& family) const
{
    // Before registration there is no factory, so the answer is empty.
    if (!writeFactory) {
        return {};
    }
    Microsoft::WRL::ComPtr<IDWriteFont> font;
    const auto drawing = findDrawingFamily(*static_cast<IDWriteFactory*>(writeFactory.Get()), family);
    if (!drawing || FAILED(drawing->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                         DWRITE_FONT_STYLE_NORMAL, &font))) {
        return {};
    }
    return registeredName(*font.Get());
}

// Unregistered names never fail over to another registered face: they go to the system's default
// family, or to the collection's first family when defaultFamily is not installed.
Microsoft::WRL::ComPtr<IDWriteFont> FontManager::getFont(const std::wstring& name, FontEmphasis emphasis) const
{
    const bool bold = emphasis.bold;
    const bool italic = emphasis.italic;
    Microsoft::WRL::ComPtr<IDWriteFont> result;
    if (const auto found = fonts.find(name); found != fonts.end()) {
        IDWriteFont* font = found->second->font.Get();
        if (!bold && !italic) {
            // The kept face itself is returned, with no new lookup, when no emphasis is asked for.
            return found->second->font;
        }
        Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
        check(font->GetFontFamily(&family), "font->GetFontFamily", getFontPlace);
        int weight = font->GetWeight();
        if (bold) {
            // Bold adds 200 to the kept face's weight, clamped to 1–999: 400 becomes 600 and 900
            // becomes 999.
            weight = std::clamp(weight + 200, 1, 999);
        }
        // Without italic, the kept face's own style is kept, and that style is always normal.
        const DWRITE_FONT_STYLE style = italic ? DWRITE_FONT_STYLE_ITALIC : font->GetStyle();
        check(family->GetFirstMatchingFont(static_cast<DWRITE_FONT_WEIGHT>(weight), font->GetStretch(), style, &result),
              "family->GetFirstMatchingFont", getFontPlace);
        return result;
    }
    if (!writeFactory) {
        // getFont before registerFont has stored the factory fails here, but only for names that
        // are not registered.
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
    // On this path bold asks for semi-bold (600) from the family's match rather than adding 200.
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
    // Sorted by the registered name, whatever order the register itself keeps.
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) { return a->name < b->name; });
    return list;
}

std::vector<FontDefine*> FontManager::getFontListByOrder() const
{
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts) {
        list.push_back(define.get());
    }
    // Sorted by order, which puts fonts in the order their names first appeared in the collection.
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) { return a->order < b->order; });
    return list;
}

} // namespace Media
