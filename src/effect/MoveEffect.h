#pragma once

#include "effect/AnchorEffectBase.h"

namespace Effect {

// The base of output, group and camera controls: X, Y, Z move the object itself. Publishes the
// object's outline (or centre point), its size handles and axis handles, one anchor per key point
// and the path; a drag moves, resizes or snaps the object.
class MoveEffect : public AnchorEffectBase {
public:
    // The item the corner handles change; none for the camera control.
    EffectItemNumber* sizeItem = nullptr;

protected:
    using AnchorEffectBase::AnchorEffectBase;

    void createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float width,
                      float height) override;
    void moveAnchor(Anchor::AnchorEvent& event) override;
    Anchor::Float4 getObjectPosition(Render::RenderContext& context, AnchorPass& pass, double time) override;

private:
    // An output effect resizes a fixed "サイズ" of its object's input effect when there is one.
    EffectItemNumber* findSizeItem(const Edit::Object& object, bool& ofFirstEffect) const;
    bool outlineCondition(const Render::RenderContext& context, bool centre) const;
    void addHandles(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, const OutputView& view,
                    float width, float height, bool centre);
    void addSectionAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, int index,
                          Anchor::AnchorItem::Flags flags, float width, float height, bool centre);
    void sizeDrag(Anchor::AnchorEvent& event);
    // Corrections that bring the dragged corners onto other objects' corners, per axis.
    Anchor::Float4 snap(const Anchor::AnchorEvent& event, const Anchor::Float4& moved) const;
};

} // namespace Effect
