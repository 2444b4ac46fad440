#pragma once

#include "effect/EffectBase.h"
#include "effect/builtin/OutputAudioEffect.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "音声再生": the output of audio inputs; mixes the object's sound with a volume and a pan.
class AudioOutput : public EffectBase, public OutputAudioEffect {
public:
    static constexpr const wchar_t* effectName = L"音声再生";
    AudioOutput();
    std::shared_ptr<EffectBase> createInstance() const override;
    void outputAudio(Render::AudioRenderContext& context, ::Media::AudioBuffer* target, AudioPtr buffer) override;

private:
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    // Positive values quieten the left channel, negative ones the right.
    EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
};

// "映像再生": the output of video files with sound; draws like "標準描画" and mixes the sound with
// a volume.
class MovieOutput : public BasicOutput, public OutputAudioEffect {
public:
    static constexpr const wchar_t* effectName = L"映像再生";
    MovieOutput() : BasicOutput(effectName, MediaVideoAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override;
    void outputAudio(Render::AudioRenderContext& context, ::Media::AudioBuffer* target, AudioPtr buffer) override;

private:
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
};

} // namespace Effect
