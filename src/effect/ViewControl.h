#pragma once

#include "anchor/AnchorMath.h"

namespace Effect {

// What a group or camera control leaves for the objects of its layer range once its task of the
// frame has run: the output views of those objects read it through their control references.
class ViewControl {
public:
    virtual ~ViewControl() = default;

    // The control's own space to world space (a group's transform times its enclosing group's).
    virtual Anchor::Matrix4 getWorldMatrix() const = 0;
    virtual Anchor::Matrix4 getViewProjectionMatrix() const = 0;
    // A group that is unscaled, unrotated and at Z 0, as is every group enclosing it.
    virtual bool isFlat() const { return false; }
    // The layer of the group control enclosing this group at the frame, or -1.
    virtual int getParentGroupLayer() const { return -1; }
    // The point a camera looks at.
    virtual Anchor::Float4 getTargetPoint() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Where a camera looks from; the default looks straight along z at the target.
    virtual Anchor::Float4 getEyePoint() const { return {0.0f, 0.0f, -1.0f, 1.0f}; }

protected:
    ViewControl() = default;
    ViewControl(const ViewControl&) = default;
    ViewControl& operator=(const ViewControl&) = default;
};

} // namespace Effect
