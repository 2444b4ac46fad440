#pragma once

#include "cache/CacheService.h"
#include "effect/EffectBase.h"
#include "effect/SettingPanel.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemYUV.h"

namespace Effect {

// The play position of a file that may hold several tracks: the "トラック" item picks one.
class InputMultiTrackMovieEffect : public InputMovieEffect {
public:
    // The track every cache call reads: "トラック" limited to the file's last track while the
    // information is current and the file has several, else 0.
    int getTrackIndex() const;

protected:
    InputMultiTrackMovieEffect(MediaFileKind wantedMedia, EffectItemNumber* position, EffectItemNumber* speed,
                               EffectItemFile* file, EffectItemCheck* loop, EffectItemInteger* track)
        : InputMovieEffect(wantedMedia, position, speed, file, loop), trackItem(track)
    {
    }

    EffectItemInteger* trackItem;
};

// The bodies "動画ファイル" and "音声ファイル" share.
class FileMovieLoad : public EffectBase, public Cache::CacheInstance, public InputMultiTrackMovieEffect {
public:
    AudioPtr inputAudio(Render::AudioRenderContext& context) override;
    void preInputAudio(Render::AudioRenderContext& context) override;
    std::wstring getDisplayName() const override;
    std::shared_ptr<::Media::WaveformBuffer> getWaveform() const override;
    float getWaveformPosition(const Render::RenderContext& context) const override;
    bool isDropFileSupported(const std::wstring& path) const override;
    void updateItemState() override;

protected:
    FileMovieLoad(const wchar_t* name, uint8_t media, MediaFileKind wantedMedia, const wchar_t* filter);

    // Items in the order of the effect section.
    EffectItemNumber position;
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemFile file;
    EffectItemInteger track{items, L"トラック", 0, 0, 0};
    EffectItemCheck loop{items, L"ループ再生", false};
};

// "動画ファイル": picture and sound of a video file.
class MovieLoad : public FileMovieLoad {
public:
    static constexpr const wchar_t* effectName = L"動画ファイル";
    MovieLoad();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MovieLoad>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;
    void preInputVideo(Render::RenderContext& context) override;
    int getTrackNum(int selector) const override;
    bool procItemEvent(const ItemEvent& event) override;
    bool openFileItemControl(SettingPanel& panel) override;

    // The popup of the "YUVの設定" button, shown through the setting window's popups.
    std::vector<PanelMenuEntry> yuvMenu();
    void showYuvMenu();
    // Store the choice in one undo step when the effect belongs to the focused object.
    bool setYuvColorSpace(int space);
    bool setYuvRange(int range);

    const EffectItemYUV& getYuvItem() const { return yuv; }
    const EffectItemInteger& getWithAudioItem() const { return withAudio; }

private:
    void updateWithAudio();

    EffectItemInteger withAudio{items, L"音声付き", 0, 0, 1, EffectItem::TypeInternalInteger};
    EffectItemYUV yuv;
};

// "音声ファイル": the sound of a media file.
class AudioLoad : public FileMovieLoad {
public:
    static constexpr const wchar_t* effectName = L"音声ファイル";
    AudioLoad();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<AudioLoad>(); }

    bool procItemEvent(const ItemEvent& event) override;
    bool openFileItemControl(SettingPanel& panel) override;
};

// The input service's file filter of the kind, kept as long as the process runs; an empty filter
// without the service.
const wchar_t* getMediaFileFilter(MediaFileKind kind);

// Installs on the item's control the hook that sends event 100; false without a control.
bool installInformationHook(SettingPanel& panel, const EffectItem& item);

} // namespace Effect
