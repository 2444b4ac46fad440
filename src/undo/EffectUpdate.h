#pragma once

#include "effect/EffectUndoUpdate.h"
#include "undo/UndoItem.h"

#include <memory>

namespace Effect {
class EffectBase;
}

namespace Undo {

// The effect snapshot as an undo item restores it: the effect layer knows nothing of edit
// scopes, so the refreshes are set here.
class EffectUpdate : public Effect::EffectUndoUpdate {
public:
    void restore(const std::shared_ptr<Effect::EffectBase>& effect, Edit::UpdateSection& section) const;
    static bool isChanged(EffectUpdate& before, EffectUpdate& after)
    {
        return EffectUndoUpdate::isChanged(before, after);
    }
};

using EffectUndoItem = UndoItemTemplate<Effect::EffectBase, EffectUpdate>;

} // namespace Undo
