#pragma once

#include "anchor/AnchorItem.h"

#include <functional>
#include <memory>

namespace Edit {
class Scene;
}

namespace Anchor {

class AnchorControl;

// What the preview hands to an effect's anchorEvent: the anchor's identity and drag fields, and
// the mouse movement. The effect updates currentPoint as the drag goes on. UI thread.
struct AnchorEvent {
    enum Type : int {
        TypeDrag = 1,
        // A press on a button, and every left press on an anchor before its drag begins.
        TypeActivate = 2,
        // Double click: move the scene's cursor to the anchor's section point.
        TypeJump = 3,
        TypeCameraDrag = 4,
    };

    // Takes the anchor's identity and, for drags, its drag fields.
    static AnchorEvent fromItem(AnchorControl* control, const AnchorItem& item, int type);

    // The point, in the space of `point`, that lies under the mouse after it moved (dx, dy)
    // preview pixels, keeping the point's depth.
    Float4 getObjectDelta(const Float4& point, const Matrix4& matrix, int dx, int dy) const;

    AnchorControl* control = nullptr;
    // What the effects need of the document: the "AnchorObjectMoveSnap" setting, the current
    // scene and the cursor move of a jump; taken when the event is made.
    bool snap = false;
    std::shared_ptr<Edit::Scene> scene;
    std::function<void(int frame)> jumpToFrame;
    ObjectPtr object;
    EffectPtr effect;
    int id = 0;
    AnchorItem::Flags flags;
    int type = 0;
    Matrix4 dragMatrix;
    Float4 startPoint;
    Float4 currentPoint;
    std::array<Float4, 2> extra{};
    Float4 origin;
    std::string label;
    int userValue = 0;
    int delta[2] = {0, 0};
    int step[2] = {0, 0};
};

} // namespace Anchor
