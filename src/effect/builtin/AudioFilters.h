#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"

// The filters of "音声効果". They work on the object's block for one render step, or on the
// gains the context carries to the output, which mixes the block with them.
namespace Effect {

inline constexpr const wchar_t* audioCategory = L"音声効果";

// The header the three share: an audio filter of "音声効果".
class AudioFilter : public EffectBase {
protected:
    explicit AudioFilter(const wchar_t* name) : EffectBase(name, KindFilter, MediaAudio)
    {
        target = TargetAudio;
        category = audioCategory;
    }
};

// "音量調整": scales the gains; the samples stay as they are.
class AudioVolume : public AudioFilter {
public:
    static constexpr const wchar_t* effectName = L"音量調整";
    AudioVolume() : AudioFilter(effectName) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<AudioVolume>(); }
    AudioPtr filterAudio(Render::AudioRenderContext& context, AudioPtr buffer) override;

private:
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    // Negative to the left.
    EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
};

// "音量フェード": ramps in after the object's start and out before its end, in seconds.
class AudioFadeFilter : public AudioFilter {
public:
    static constexpr const wchar_t* effectName = L"音量フェード";
    AudioFadeFilter() : AudioFilter(effectName) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<AudioFadeFilter>(); }
    AudioPtr filterAudio(Render::AudioRenderContext& context, AudioPtr buffer) override;

private:
    EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
    EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

// "モノラル化": both channels carry one weighted sum of the two.
class AudioMonoFilter : public AudioFilter {
public:
    static constexpr const wchar_t* effectName = L"モノラル化";
    AudioMonoFilter() : AudioFilter(effectName) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<AudioMonoFilter>(); }
    AudioPtr filterAudio(Render::AudioRenderContext& context, AudioPtr buffer) override;

private:
    // Positive values weaken the left channel, negative ones the right.
    EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.01};
};

} // namespace Effect
