#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"

namespace Media {
struct LightRecord;
}

namespace Effect {

// The effects that work with "カメラ制御": three camera effects placed in its chain (two lights
// that add a record to the frame in the camera's first turn, and a bloom over the finished frame
// in its second) and two filters that set how the objects under it are drawn.

// "並行光源(カメラ制御)": light from one direction, optionally casting shadows.
class CameraLight : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"並行光源(カメラ制御)";

    CameraLight();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<CameraLight>(); }
    void preInputVideo(Render::RenderContext& context) override;
    // A change of 影を付ける lays the setting window out again, so that 影の範囲 follows it.
    bool procItemEvent(const ItemEvent& event) override;
    // 影の範囲 is offered only while 影を付ける is on.
    void updateItemState() override;

    // The record of the light for the context's frame.
    ::Media::LightRecord makeRecord(const Render::RenderContext& context) const;
    // From the angles in degrees: (0, 0, -1) turned by Rx(-latitude) Ry(-longitude) Rz(tilt).
    static void direction(double latitude, double longitude, double tilt, float (&out)[3]);

    EffectItemNumber latitude{items, L"緯度", 0, -3600, 3600, 0.01};
    EffectItemNumber longitude{items, L"経度", 0, -3600, 3600, 0.01};
    EffectItemNumber tilt{items, L"傾き", 0, -3600, 3600, 0.01};
    EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
    EffectItemColor color{items, L"色", 255, 255, 255};
    EffectItemCheck shadow{items, L"影を付ける", true};
    EffectItemInteger shadowRange{items, L"影の範囲", 20000, 1000, 100000};
};

// "環境光(カメラ制御)": light from everywhere, added to the base level.
class CameraLightAmbient : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"環境光(カメラ制御)";

    CameraLightAmbient();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<CameraLightAmbient>(); }
    void preInputVideo(Render::RenderContext& context) override;

    ::Media::LightRecord makeRecord(const Render::RenderContext& context) const;

    EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
    EffectItemColor color{items, L"色", 255, 255, 255};
};

// "ライトブルーム(カメラ制御)": the over-bright parts of the finished frame glow, through box blurs
// of growing radius added back one after another.
class CameraLightBloom : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ライトブルーム(カメラ制御)";

    CameraLightBloom();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<CameraLightBloom>(); }
    // On the frame buffer, in the camera's second turn; under the GPU lock.
    void controlVideo(Render::RenderContext& context) override;

    EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
    EffectItemNumber spread{items, L"拡散", 400, 0, 2000, 1};
};

// "材質設定(カメラ制御)": the gloss the lighting gives the object.
class MaterialSetting : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"材質設定(カメラ制御)";

    MaterialSetting();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MaterialSetting>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    EffectItemNumber gloss{items, L"光沢度", 70, 0, 100, 1};
};

// "カメラ制御オプション": whether the object faces the camera and whether its back is hidden.
class CameraOption : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"カメラ制御オプション";

    CameraOption();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<CameraOption>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // The value, 0 or 3, not the position in the list.
    EffectItemSelect direction;
    EffectItemCheck hideBack{items, L"裏面を表示しない", false};
};

} // namespace Effect
