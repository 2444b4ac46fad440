#include "edit/EffectLookup.h"

#include "edit/EffectManager.h"
#include "effect/item/EffectItemInteger.h"
#include "system/Exception.h"

#include <string>

namespace Edit {

namespace {

constexpr const char* findPlace = "Effect::EffectService::findEffect";

// Without a registry every question throws "not found effect.".
class MissingEffectLookup final : public EffectLookup {
public:
    const Effect::EffectBase* findEffect(std::wstring_view) const override { refuse(); }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { refuse(); }
    const Effect::EffectBase* getInputEffect(const Effect::EffectBase&) const override { refuse(); }
    std::wstring getInputEffectName(const std::wstring&) const override { refuse(); }
    bool isInputFile(const std::wstring&) const override { refuse(); }
    int getLayerRange(const Effect::EffectBase&) const override { refuse(); }

private:
    // Marked noreturn so that each override above needs no return statement after the call.
    [[noreturn]] static void refuse() { throw System::Exception::fromMessage(findPlace, "not found effect."); }
};

// A namespace-scope constant, so the pointer the seam holds by default stays valid for the whole
// program.
const MissingEffectLookup missingLookup;

} // namespace

const Effect::EffectBase* EffectLookup::getInputEffect(const Effect::EffectBase&) const
{
    return nullptr;
}

std::wstring EffectLookup::getInputEffectName(const std::wstring&) const
{
    return {};
}

// Built on getInputEffectName, so a lookup that overrides only that method also answers this one.
bool EffectLookup::isInputFile(const std::wstring& path) const
{
    return !getInputEffectName(path).empty();
}

int EffectLookup::getLayerRange(const Effect::EffectBase& effect) const
{
    // Reads the item's current value. An effect without a layer-range item gives 0, which means
    // all layers below.
    const Effect::EffectItemInteger* item = EffectManager::findLayerRangeItem(effect);
    return item ? item->value : 0;
}

System::Seam<const EffectLookup*>& EffectLookup::seam()
{
    // Function-local static, so it is constructed on first use, and static callers in other
    // translation units can never reach it unbuilt.
    static System::Seam<const EffectLookup*> seam(System::SeamThread::Workers, &missingLookup);
    return seam;
}

const EffectLookup& EffectLookup::get()
{
    return *seam().get();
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
