#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/OutputShaderEffect.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Media {
class RenderBuffer;
class ResourceBuffer;
} // namespace Media

namespace Effect {

// "シーンチェンジ": a control object that turns what the layers above it showed on the frame
// before its start into what they show now. The walk asks for the before-frame (shared with the
// scene-change scripts); the object worker combines it with the frame by the chosen transition at
// the progress through the span. 種類 offers 13 transitions, then every wipe of the transition
// list (value 13 + its index).
class SceneChange final : public EffectBase, public OutputShaderEffect {
public:
    static constexpr const wchar_t* effectName = L"シーンチェンジ";
    // The first 種類 value that names a wipe.
    static constexpr int firstWipe = 13;

    struct CommonResource {
        CommonResource();
        ::Media::PixelShader slice;
        ::Media::PixelShader offset;
        ::Media::PixelShader randomLine;
    };

    // What a transition works with on one frame.
    struct Params {
        SceneChange* effect = nullptr;
        CommonResource* resource = nullptr;
        // A copy of the before-frame.
        ::Media::ResourceBuffer* before = nullptr;
        // The frame rendered so far; the transition writes its result here.
        ::Media::RenderBuffer* frame = nullptr;
        float progress = 0;
        int angle = 0;
        int divisions = 0;
        int blur = 0;
        bool vertical = false;
        bool invert = false;
        bool keepAspect = false;
    };

    // One built-in transition: its name, its drawing and the items it enables (the flags of
    // BuiltinTables::SceneChangeType).
    struct Define {
        std::wstring name;
        std::function<void(Params&, const Define&)> function;
        int flags = 0;
    };
    // The 13 built-in transitions in 種類 order.
    static const std::vector<Define>& getDefines();

    SceneChange();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SceneChange>(); }

    // Asks for the frame before the object's start, drawn from the layers above it.
    void preInputVideo(Render::RenderContext& context) override;
    // The transition at the context's frame; a missing before-frame or wipe is logged and leaves
    // the frame as rendered so far.
    void controlVideo(Render::RenderContext& context) override;
    // A change of 種類 shows and hides the items it uses.
    bool procItemEvent(const ItemEvent& event) override;
    void updateItemState() override;

    // The wipe of the transition list's entry `index` between before and the frame.
    void wipe(Params& params, int index);

    EffectItemSelect kind;
    EffectItemNumber angle{items, L"角度", 0, 0, 360, 1};
    EffectItemNumber divisions{items, L"分割数", 5, 2, 1000, 1};
    EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
    EffectItemCheck vertical{items, L"縦方向", false};
    EffectItemCheck invert{items, L"反転", false};
    EffectItemCheck keepAspect{items, L"縦横比固定", true};

private:
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
