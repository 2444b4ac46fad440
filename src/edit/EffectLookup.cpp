#include "edit/EffectLookup.h"

#include "edit/EffectManager.h"
#include "effect/item/EffectItemInteger.h"
#include "system/Exception.h"

#include <string>

namespace Edit {

namespace {

const EffectLookup* installed = nullptr;

constexpr const char* findPlace = "Effect::EffectService::findEffect";

} // namespace

const Effect::EffectBase* EffectLookup::getInputEffect(const Effect::EffectBase&) const
{
    return nullptr;
}

std::wstring EffectLookup::getInputEffectName(const std::wstring&) const
{
    return {};
}

bool EffectLookup::isInputFile(const std::wstring& path) const
{
    return !getInputEffectName(path).empty();
}

int EffectLookup::getLayerRange(const Effect::EffectBase& effect) const
{
    const Effect::EffectItemInteger* item = EffectManager::findLayerRangeItem(effect);
    return item ? item->value : 0;
}

void EffectLookup::install(const EffectLookup* lookup)
{
    installed = lookup;
}

const EffectLookup& EffectLookup::get()
{
    if (!installed) {
        throw System::Exception::fromMessage(findPlace, "not found effect.");
    }
    return *installed;
}

const Effect::EffectBase& EffectLookup::find(std::wstring_view name)
{
    const Effect::EffectBase* prototype = get().findEffect(name);
    if (!prototype) {
        throw System::Exception::fromMessageFormat(findPlace, "not found effect.", L"name=%s",
                                                   std::wstring(name).c_str());
    }
    return *prototype;
}

} // namespace Edit
