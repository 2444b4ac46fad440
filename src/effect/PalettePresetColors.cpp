/*
 * Adapts the palette manager's preset colours to the media layer's colour lookup, resolving each
 * name at call time so the lookup works whether or not the effect service exists yet.
 */
#include "effect/PalettePresetColors.h"

#include "effect/EffectService.h"
#include "system/Singleton.h"

namespace Effect {

namespace {

class RegistryPresetColors final : public Media::PresetColorLookup {
public:
    std::optional<Media::RGBF> find(const std::wstring& name) const override
    {
        // The service is looked up on each call, not cached, so a missing service simply gives
        // none.
        auto* registry = System::Singleton<EffectService>::find();
        const PresetColorDefine* preset =
            registry != nullptr ? registry->getPaletteManager().findPresetColor(name) : nullptr;
        if (preset == nullptr) {
            return std::nullopt;
        }
        return Media::RGBF{preset->r, preset->g, preset->b, preset->a};
    }
};

} // namespace

const Media::PresetColorLookup& palettePresetColors()
{
    static const RegistryPresetColors colors;
    return colors;
}

} // namespace Effect
