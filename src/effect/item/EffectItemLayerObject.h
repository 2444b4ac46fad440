#pragma once

#include "effect/item/EffectItemNumber.h"

namespace Effect {

// The target-layer item ("目標レイヤー"): a number track whose key values are layer numbers
// (1 the first layer, 0 none). Each key point follows the placement of the video object on its
// layer, so the movement runs between the target objects as they are at the current frame.
class EffectItemLayerObject : public EffectItemNumber {
public:
    struct Position {
        float x;
        float y;
        float z;
    };

    EffectItemLayerObject(ItemList& owner, double defaultValue, double minimum, double maximum);

    // Render workers call this under the shared edit lock: the targets' positions go into a
    // track of its own for the call, never into the effect.
    Position getTargetPosition(const Render::RenderContext& context) const;
};

} // namespace Effect
