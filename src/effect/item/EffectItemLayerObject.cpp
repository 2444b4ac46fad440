#include "effect/item/EffectItemLayerObject.h"

#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/NumberText.h"
#include "render/context/RenderContext.h"

#include <optional>

namespace Effect {

namespace {

// X, Y and Z linked as one track, so that the 3D movements measure distances in their space.
struct TargetTrack {
    EffectItem::ItemList items;
    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}, true};
};

bool isVideoInput(const EffectBase& effect)
{
    return effect.kind == EffectBase::KindInput && !effect.disabled &&
           (effect.media == EffectBase::MediaVideo || effect.media == EffectBase::MediaVideoAudio);
}

// The placement of the video object on layer number `layerNumber` (1-based) at the context's
// frame; none when there is no such visible layer or object. `target` is the context copy
// that is switched to the object.
std::optional<OutputView> findTargetView(Render::RenderContext& target, int layerNumber)
{
    if (layerNumber < 1 || !target.scene) {
        return std::nullopt;
    }
    const int layer = layerNumber - 1;
    const Edit::Scene& scene = *target.scene;
    if (layer > scene.getLastLayer()) {
        return std::nullopt;
    }
    const Edit::LayerObjectList& list = scene.getLayer(layer);
    if (list.layer && list.layer->hidden) {
        return std::nullopt;
    }
    const std::shared_ptr<Edit::Object>& object = list.getObject(target.frame);
    if (!object || object->effects.size() < 2 || !object->effects[0] || !object->effects[1] ||
        !isVideoInput(*object->effects[0])) {
        return std::nullopt;
    }
    target.object = object;
    target.layer = layer;
    Render::ObjectSection::set(target.section, *object, target.frame, target.time);
    return object->effects[1]->getOutputView(target);
}

} // namespace

EffectItemLayerObject::EffectItemLayerObject(ItemList& owner, double defaultValue, double minimum, double maximum)
    : EffectItemNumber(owner, L"目標レイヤー", defaultValue, minimum, maximum, 1.0)
{
}

EffectItemLayerObject::Position EffectItemLayerObject::getTargetPosition(const Render::RenderContext& context) const
{
    TargetTrack track;
    EffectItemNumber* const axes[] = {&track.x, &track.y, &track.z};
    for (EffectItemNumber* axis : axes) {
        axis->movement = movement;
        axis->curve = curve;
        axis->params = params;
        axis->flags = flags;
        axis->values.assign(values.size(), 0);
    }
    Render::RenderContext target = context;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::optional<OutputView> view = findTargetView(target, values[i] / scale);
        if (!view) {
            continue;
        }
        // Not clamped to the axes' range, but kept inside the int range.
        track.x.values[i] = roundToInt(track.x.scale * static_cast<double>(view->x));
        track.y.values[i] = roundToInt(track.y.scale * static_cast<double>(view->y));
        track.z.values[i] = roundToInt(track.z.scale * static_cast<double>(view->z));
    }
    return {static_cast<float>(track.x.getValue(context)), static_cast<float>(track.y.getValue(context)),
            static_cast<float>(track.z.getValue(context))};
}

} // namespace Effect
