#include "effect/item/EffectItemFontSelect.h"

#include "media/FontFallback.h"
#include "setting/Metric.h"
#include "system/Text.h"

#include <windows.h>

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>

namespace Effect {

namespace {

int defaultValue = -1;

std::wstring getFamilyName(IDWriteFontFamily& family)
{
    Microsoft::WRL::ComPtr<IDWriteLocalizedStrings> names;
    if (FAILED(family.GetFamilyNames(&names)) || names->GetCount() == 0) {
        return {};
    }
    UINT32 index = 0;
    BOOL exists = FALSE;
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0) {
        names->FindLocaleName(locale, &index, &exists);
    }
    if (!exists) {
        names->FindLocaleName(L"en-us", &index, &exists);
    }
    if (!exists) {
        index = 0;
    }
    UINT32 length = 0;
    if (FAILED(names->GetStringLength(index, &length))) {
        return {};
    }
    std::wstring name(length + 1, L'\0');
    if (FAILED(names->GetString(index, name.data(), length + 1))) {
        return {};
    }
    name.resize(length);
    return name;
}

} // namespace

std::vector<std::wstring> getSystemFontFamilyNames()
{
    std::vector<std::wstring> result;
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    if (FAILED(::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                     reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
        return result;
    }
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE))) {
        return result;
    }
    const UINT32 count = collection->GetFontFamilyCount();
    for (UINT32 i = 0; i < count; ++i) {
        Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
        if (SUCCEEDED(collection->GetFontFamily(i, &family))) {
            if (std::wstring name = getFamilyName(*family.Get()); !name.empty()) {
                result.push_back(std::move(name));
            }
        }
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

EffectItemFontSelect::FontNameSource& EffectItemFontSelect::getSource()
{
    static FontNameSource source = getSystemFontFamilyNames;
    return source;
}

EffectItemSelect::SharedList EffectItemFontSelect::readSource()
{
    SharedList names;
    int value = 0;
    int found = -1;
    int system = 0;
    const std::wstring uiFamily = Media::systemUiFamily();
    for (std::wstring& name : getSource()()) {
        if (name == Setting::Metric::DefaultFamily) {
            found = value;
        } else if (!uiFamily.empty() && name == uiFamily) {
            system = value;
        }
        names.append(value++, std::move(name));
    }
    defaultValue = found >= 0 ? found : system;
    return names;
}

EffectItemSelect::SharedList& EffectItemFontSelect::builtList()
{
    static SharedList list = readSource();
    return list;
}

void EffectItemFontSelect::setFontNameSource(FontNameSource source)
{
    getSource() = std::move(source);
    // The list keeps its place, which items point at; its names are the new source's.
    if (defaultValue >= 0) {
        builtList() = readSource();
    }
}

const EffectItemSelect::SharedList& EffectItemFontSelect::getFontList()
{
    return builtList();
}

int EffectItemFontSelect::getDefaultValue()
{
    return defaultValue;
}

EffectItemFontSelect::EffectItemFontSelect(ItemList& owner, std::wstring name, const std::wstring& fontName)
    : EffectItemSelect(&owner, TypeFontSelect, std::move(name), &getFontList(), 0, nullptr)
{
    value = list->contains(fontName) ? list->getValue(fontName) : defaultValue;
}

std::unique_ptr<EffectItem> EffectItemFontSelect::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemFontSelect(this));
}

void EffectItemFontSelect::copyFrom(const EffectItem& other)
{
    EffectItemSelect::copyFrom(other);
    const auto* font = dynamic_cast<const EffectItemFontSelect*>(&other);
    unknownName_ = font != nullptr ? font->unknownName_ : std::wstring();
}

bool EffectItemFontSelect::equals(const EffectItem& other) const
{
    const auto* font = dynamic_cast<const EffectItemFontSelect*>(&other);
    return EffectItemSelect::equals(other) && (font == nullptr || getFontName() == font->getFontName());
}

std::string EffectItemFontSelect::toString() const
{
    return System::wideToUtf8(getFontName());
}

void EffectItemFontSelect::fromString(const std::string& text)
{
    const std::wstring name = System::utf8ToWide(text);
    if (list->contains(name)) {
        value = list->getValue(name);
        unknownName_.clear();
    } else if (!name.empty()) {
        value = -1;
        unknownName_ = name;
    }
}

std::wstring EffectItemFontSelect::getFontName() const
{
    if (list->hasValue(value)) {
        return list->getName(value);
    }
    return unknownName_;
}

} // namespace Effect
