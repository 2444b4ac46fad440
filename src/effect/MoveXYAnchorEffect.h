#pragma once

#include "effect/AnchorEffectBase.h"

namespace Effect {

// The base of filters with an X, Y position in the object's own space (masks, ripples, clips):
// one anchor at the current position and, on the focus object, one per key point and the path.
class MoveXYAnchorEffect : public AnchorEffectBase {
protected:
    using AnchorEffectBase::AnchorEffectBase;

    void createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float width,
                      float height) override;
    void moveAnchor(Anchor::AnchorEvent& event) override;
    void setCurrentAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, int id,
                          Anchor::AnchorItem::Flags flags) override;
    void setSectionAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, int index,
                          Anchor::AnchorItem::Flags flags) override;
    Anchor::Float4 getObjectPosition(Render::RenderContext& context, AnchorPass& pass, double time) override;

    // The key index of point i for an item, or -1 when the point has no anchor.
    int getSectionKeyIndex(const EffectItemNumber& item, int index, int sectionCount) const;
    Anchor::AnchorItem::Flags objectFlag() const;
};

// The same with a Z value in the position (the coordinate filter).
class MoveXYZAnchorEffect : public MoveXYAnchorEffect {
protected:
    using MoveXYAnchorEffect::MoveXYAnchorEffect;

    void moveAnchor(Anchor::AnchorEvent& event) override;
};

} // namespace Effect
