#pragma once

#include "cache/CacheService.h"
#include "effect/EffectBase.h"
#include "effect/input/ImageSequence.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"

#include <mutex>

namespace Effect {

// "画像ファイル": a still image, or the pictures of a numbered image sequence.
class ImageLoad : public EffectBase, public Cache::CacheInstance {
public:
    static constexpr const wchar_t* effectName = L"画像ファイル";
    ImageLoad();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ImageLoad>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;
    void preInputVideo(Render::RenderContext& context) override;
    std::wstring getDisplayName() const override;
    bool procItemEvent(const ItemEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) const override;
    void updateItemState() override;
    bool openFileItemControl(SettingPanel& panel) override;

    // The picture shown at the context: the sequence's file for the frame while "連番ファイル" is
    // on, else the chosen file.
    std::wstring getSequenceFileName(const Render::RenderContext& context);
    // The tooltip of the file item: path, size and reader; empty without a path.
    std::wstring getFileInformationText() const;
    bool showFileInformation() const;

private:
    std::wstring getPicturePath(const Render::RenderContext& context);

    EffectItemFile file;
    EffectItemNumber number{items, L"表示番号", 0, 0, 10000, 1};
    EffectItemCheck sequenceCheck{items, L"連番ファイル", false};

    // Rebuilt lazily after an item change; render workers read it while the UI clears it.
    std::mutex sequenceMutex_;
    bool scanned_ = false;
    ImageSequence sequence_;
};

} // namespace Effect
