#include "effect/item/EffectItemFontSelect.h"

#include "media/DrawnFamily.h"
#include "media/FontFallback.h"
#include "media/FontManager.h"
#include "setting/Metric.h"
#include "system/Text.h"

#include <windows.h>

#include <dwrite.h>
#include <wrl/client.h>

#include <array>

namespace Effect {

namespace {

int defaultValue = -1;
// The install of the font name source the list was read from.
uint64_t listGeneration = 0;

Microsoft::WRL::ComPtr<IDWriteFactory> createFontListFactory()
{
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    if (FAILED(::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                     reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
        return nullptr;
    }
    return factory;
}

// The font the user interface draws its texts with where the default family is missing (the
// family DirectWrite draws in its place), under the name the font register gives it. Empty when
// it draws nothing.
std::wstring uiDrawingFamily()
{
    if (const Microsoft::WRL::ComPtr<IDWriteFactory> factory = createFontListFactory()) {
        Microsoft::WRL::ComPtr<IDWriteFont> font;
        if (const auto family = Media::findDrawingFamily(*factory.Get(), Setting::Metric::DefaultFamily);
            family && SUCCEEDED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                             DWRITE_FONT_STYLE_NORMAL, &font))) {
            return Media::FontManager::registeredName(*font.Get());
        }
    }
    return {};
}

} // namespace

std::vector<std::wstring> getSystemFontFamilyNames()
{
    const Microsoft::WRL::ComPtr<IDWriteFactory> factory = createFontListFactory();
    return factory ? Media::FontManager::registeredNames(*factory.Get()) : std::vector<std::wstring>();
}

System::Seam<EffectItemFontSelect::FontNameSource>& EffectItemFontSelect::fontNameSource()
{
    static System::Seam<FontNameSource> seam(System::SeamThread::Ui, getSystemFontFamilyNames);
    return seam;
}

EffectItemSelect::SharedList EffectItemFontSelect::readSource()
{
    SharedList names;
    // Past the default family, the one the user interface draws with in its place, then the
    // system's own: the first name could be a symbol or mathematics font.
    const std::array<std::wstring, 3> wanted{Setting::Metric::DefaultFamily, uiDrawingFamily(),
                                             Media::systemUiFamily()};
    std::array<int, 3> found{-1, -1, -1};
    int value = 0;
    listGeneration = fontNameSource().generation();
    for (std::wstring& name : fontNameSource().get()()) {
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (found[i] < 0 && !wanted[i].empty() && name == wanted[i]) {
                found[i] = value;
            }
        }
        names.append(value++, std::move(name));
    }
    defaultValue = 0;
    for (const int each : found) {
        if (each >= 0) {
            defaultValue = each;
            break;
        }
    }
    return names;
}

EffectItemSelect::SharedList& EffectItemFontSelect::builtList()
{
    static SharedList list = readSource();
    // The list keeps its place, which items point at; its names are those of the source last
    // installed.
    if (listGeneration != fontNameSource().generation()) {
        list = readSource();
    }
    return list;
}

const EffectItemSelect::SharedList& EffectItemFontSelect::getFontList()
{
    return builtList();
}

int EffectItemFontSelect::getDefaultValue()
{
    if (defaultValue >= 0) {
        builtList();
    }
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
