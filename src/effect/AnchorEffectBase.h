#pragma once

#include "anchor/AnchorEvent.h"
#include "effect/EffectBase.h"
#include "effect/OutputView.h"

#include <array>
#include <functional>
#include <memory>

namespace Render {
struct RenderContext;
}

namespace Effect {

class EffectItemNumber;
class EffectItemNumberGroup;

// What the anchor pass of one preview render needs besides the render context. The UI state is
// a snapshot taken when the render was requested, so the worker never reads the live focus or
// setting window while the UI thread changes them.
struct AnchorPass {
    Anchor::AnchorList* list = nullptr;
    std::shared_ptr<Edit::Object> focusObject;
    // The object the setting window shows and its current section (-1 none).
    const Edit::Object* settingObject = nullptr;
    int settingSection = -1;
    // The render asks for centre anchors in place of outlines.
    bool centreAnchors = false;
    // "DisplayObjectCenterAnchor" and "DisplayObjectMovePoint".
    bool displayCenterAnchor = false;
    bool displayMovePoint = true;
    // Clipping-view buttons are wanted, and whether the clipping view is shown.
    bool clippingButtons = false;
    bool clippingViewShown = false;
    // Style colours "Anchor" and "CenterGroup".
    std::array<float, 4> anchorColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> centerGroupColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Style colours "AnchorIn" and "AnchorOut".
    std::array<float, 4> anchorInColor{0.25f, 0.625f, 1.0f, 1.0f};
    std::array<float, 4> anchorOutColor{1.0f, 0.5f, 0.25f, 1.0f};
};

// The base of effects whose parameters include a position: they publish anchors for it while a
// preview frame renders (render worker, shared edit lock, reading the effect only) and move it
// when the user drags them (UI thread, inside the preview's edit scope).
class AnchorEffectBase : public EffectBase {
public:
    // Adds the effect's anchors for one rendered object to the context's anchor pass, if any.
    void procAnchor(Render::RenderContext& context, float width, float height) override;
    // Adds the effect's anchors for one rendered object; the context is restored afterwards.
    void procAnchor(Render::RenderContext& context, AnchorPass& pass, float width, float height);
    // The context's placement moved by the items X, Y and Z.
    OutputView getOutputView(const Render::RenderContext& context) const override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // The frame of key point i of an object: its start, its boundaries, then its end.
    static int getSectionPointFrame(const Edit::Object& object, int index);

    // Members X, Y and, for the three-axis bases, Z.
    EffectItemNumberGroup* positionGroup = nullptr;

protected:
    using EffectBase::EffectBase;

    using EffectPtr = std::shared_ptr<EffectBase>;

    // `entry` is this effect's place in the object's chain.
    virtual void createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float width,
                              float height) = 0;
    virtual void moveAnchor(Anchor::AnchorEvent& event) = 0;
    // A filter point for filters, else an object point.
    Anchor::AnchorItem* createObjectAnchor(AnchorPass& pass, const Render::RenderContext& context,
                                           const EffectPtr& entry, int id, const Anchor::Float4& point,
                                           const Anchor::Matrix4& matrix, Anchor::AnchorItem::Flags flags) const;
    virtual void setCurrentAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, int id,
                                  Anchor::AnchorItem::Flags flags);
    virtual void setSectionAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, int index,
                                  Anchor::AnchorItem::Flags flags);
    // The clip-space position the movement path passes through at a time.
    virtual Anchor::Float4 getObjectPosition(Render::RenderContext& context, AnchorPass& pass, double time) = 0;
    void createCenterAnchor(AnchorPass& pass, const Anchor::Float4& point, const Anchor::Matrix4& matrix) const;

    EffectItemNumber& positionItem(size_t axis) const;
    size_t positionCount() const;
    // Any position item has two or more key values.
    bool positionMoves() const;
    bool isFocus(const AnchorPass& pass, const Render::RenderContext& context) const;
    // The path through every key point, with dots when asked.
    void addMovementPath(Render::RenderContext& context, AnchorPass& pass);
    // The object's placement at the context's frame, with its own rotation cleared.
    static OutputView getAnchorView(Render::RenderContext& context);
    // The context at a (possibly fractional) time of its object.
    static void moveContext(Render::RenderContext& context, double time);
};

} // namespace Effect
