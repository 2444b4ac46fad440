#pragma once

#include "edit/EffectLookup.h"

namespace Effect {
class EffectService;
}

namespace Edit {

// The effect registry as the project model's lookup: installed when built, after the registry has
// registered everything, and removed when released, before the registry goes. UI thread.
class RegistryLookup final : public EffectLookup {
public:
    // The process's registry; throws when it does not exist.
    RegistryLookup();
    explicit RegistryLookup(Effect::EffectService& registry);
    ~RegistryLookup() override;
    RegistryLookup(const RegistryLookup&) = delete;
    RegistryLookup& operator=(const RegistryLookup&) = delete;

    const Effect::EffectBase* findEffect(std::wstring_view name) const override;
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase& input) const override;
    const Effect::EffectBase* getInputEffect(const Effect::EffectBase& output) const override;
    std::wstring getInputEffectName(const std::wstring& path) const override;
    bool isInputFile(const std::wstring& path) const override;

private:
    Effect::EffectService& registry_;
};

} // namespace Edit
