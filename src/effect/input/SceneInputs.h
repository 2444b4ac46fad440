#pragma once

#include "cache/CacheService.h"
#include "effect/EffectBase.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"

// The inputs whose picture or sound is not read from a media file: another scene, the frame and
// the mix composed so far, and the object drawn just before.
namespace Effect {

// "シーン": another scene of the project, played like a movie.
class SceneLoad : public EffectBase, public Cache::CacheInstance, public InputMovieEffect {
public:
    static constexpr const wchar_t* effectName = L"シーン";
    SceneLoad();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SceneLoad>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;
    void preInputVideo(Render::RenderContext& context) override;
    AudioPtr inputAudio(Render::AudioRenderContext& context) override;
    void preInputAudio(Render::AudioRenderContext& context) override;
    std::wstring getDisplayName() const override;
    // 1 for selector 0: the object carries audio; no tracks to choose.
    int getTrackNum(int selector) const override { return selector == 0 ? 1 : 0; }
    bool procItemEvent(const ItemEvent& event) override;
    bool openFileItemControl(SettingPanel& panel) override;

private:
    EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemInteger scene{items, effectName, 0, 0, 1000000, EffectItem::TypeScene};
    EffectItemCheck loop{items, L"ループ再生", false};
};

// "フレームバッファ": a copy of the frame composed from the layers drawn so far.
class FrameLoad : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"フレームバッファ";
    FrameLoad() : EffectBase(effectName, KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FrameLoad>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;

private:
    EffectItemCheck keepAlpha{items, L"アルファチャンネルを維持", true};
    EffectItemCheck clearFrame{items, L"フレームバッファをクリア", false};
};

// "オーディオバッファ": a copy of the audio mixed so far.
class AudioBufferLoad : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"オーディオバッファ";
    AudioBufferLoad() : EffectBase(effectName, KindInput, MediaAudio) { target = TargetAudio; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<AudioBufferLoad>(); }

    // With "オーディオバッファをクリア" on the mix is silenced after the copy, so the object
    // replaces it instead of adding to it.
    AudioPtr inputAudio(Render::AudioRenderContext& context) override;

private:
    EffectItemCheck clearBuffer{items, L"オーディオバッファをクリア", true};
};

// "直前オブジェクト": takes the image the render kept of the object drawn just before.
class BeforeObjectLoad : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"直前オブジェクト";
    BeforeObjectLoad() : EffectBase(effectName, KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BeforeObjectLoad>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;
};

} // namespace Effect
