#pragma once

#include "cache/CacheService.h"
#include "effect/EffectBase.h"
#include "effect/SettingPanel.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/item/EffectItemButton.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "音声波形表示": the sound of an audio file, or of the current scene while no file is set, drawn
// as a waveform or as spectrum bars on a grid of cells with gaps.
class WaveImageInput : public EffectBase, public Cache::CacheInstance, public InputMovieEffect {
public:
    static constexpr const wchar_t* effectName = L"音声波形表示";
    // Sample and band textures hold at most this many values.
    static constexpr int maxValues = 8000;

    // The shader constants, cbuffer constant0.
    struct Constants {
        float color[4];
        int32_t size[2];
        int32_t res[2];
        float pad[2];
        float vol;
        float unused;
    };

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader waveform;
        ::Media::PixelShader spectrum;
        ::Media::PixelShader mirroredSpectrum;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    WaveImageInput();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<WaveImageInput>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;
    void preInputVideo(Render::RenderContext& context) override;
    bool procItemEvent(const ItemEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) const override;
    std::wstring getDisplayName() const override;
    bool openFileItemControl(SettingPanel& panel) override;

    // The pictures of a block of sound; the GPU context must be locked.
    ImagePtr drawWaveform(const Render::RenderContext& context, const ::Media::AudioBuffer& block);
    ImagePtr drawSpectrum(const Render::RenderContext& context, const ::Media::AudioBuffer& block);
    // The constants of a picture of width x height from `count` values.
    Constants waveformConstants(const Render::RenderContext& context, int width, int height, int count) const;
    Constants spectrumConstants(const Render::RenderContext& context, int width, int height, int count) const;

    // The popup of "波形のプリセット", shown through the setting window's popups; a chosen entry is
    // applied by `applyPreset`.
    std::vector<PanelMenuEntry> presetMenu();
    void showPresetMenu();
    // Sets the resolutions, spaces and display switches of the preset in one undo step when the
    // effect belongs to the focused object.
    bool applyPreset(const BuiltinTables::WaveformPreset& preset);

    EffectItemNumber width{items, L"横幅", 800, 10, 4000, 1};
    EffectItemNumber height{items, L"高さ", 400, 10, 4000, 1};
    EffectItemNumber position;
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    EffectItemFile file;
    EffectItemColor color{items, L"波形の色", 255, 255, 255};
    EffectItemButton presets;
    EffectItemCheckButton spectrum{items, L"スペクトラム表示", false, 0.333f, 0.666f};
    EffectItemCheckButton mirror{items, L"ミラー表示", false, 0.666f, 1.0f};
    EffectItemInteger resolutionX{items, L"横解像度", 0, 0, 4000};
    EffectItemInteger resolutionY{items, L"縦解像度", 0, 0, 4000};
    EffectItemInteger spaceX{items, L"横スペース", 0, 0, 100};
    EffectItemInteger spaceY{items, L"縦スペース", 0, 0, 100};

private:
    // The file's sound at the context's frame, or none past its end or without it.
    std::unique_ptr<::Media::AudioBuffer> readFileAudio(const Render::RenderContext& context);
    ImagePtr drawValues(::Media::PixelShader& shader, const Constants& constants, const float* values, int count,
                        int width, int height);
    ImagePtr draw(const Render::RenderContext& context, const ::Media::AudioBuffer& block);

    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
