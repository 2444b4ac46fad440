#pragma once

#include "effect/EffectBase.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "図形": a shape of the figure list, or an SVG file, drawn at the object's size and colour.
class FigureLoad : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"図形";

    FigureLoad();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FigureLoad>(); }

    ImagePtr inputVideo(Render::RenderContext& context) override;
    bool isDropFileSupported(const std::wstring& path) const override;
    // A given file becomes the figure; a chosen SVG file that cannot be read is refused.
    bool procItemEvent(const ItemEvent& event) override;
    // The figure's name or the SVG file's.
    std::wstring getDisplayName() const override;

    // Width and height for a size and an aspect: a positive aspect narrows, a negative one flattens.
    static std::pair<double, double> figureSize(double size, double aspect);

    EffectItemFigureSelect figure{items, L"図形の種類", nullptr, BuiltinTables::figureFileFilter};
    EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber lineWidth{items, L"ライン幅", 4000, 0, 4000, 1};
    EffectItemColor color{items, L"色", 255, 255, 255};
    EffectItemCheck roundCorners{items, L"角を丸くする", false};
};

} // namespace Effect
