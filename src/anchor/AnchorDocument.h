#pragma once

#include "anchor/AnchorItem.h"

#include <functional>
#include <memory>

namespace Edit {
class Scene;
}

namespace Anchor {

// The "Edit" settings the anchors follow.
struct AnchorOptions {
    bool moveSnap = true;
    bool clickSelectGroup = true;
    bool singleClickFocus = false;
    bool hoverHidesOthers = false;
};

// What the anchor control needs of the document it edits; the edit service's anchor document
// implements it, so
// the anchors and the effects that handle them never reach the service above them. UI thread.
class AnchorDocument {
public:
    virtual ~AnchorDocument() = default;

    virtual std::shared_ptr<Edit::Scene> getAnchorScene() const = 0;
    virtual AnchorOptions getAnchorOptions() const = 0;
    virtual void focusAnchorObject(const ObjectPtr& object) = 0;
    virtual void selectAnchorObject(const ObjectPtr& object) = 0;
    // One undo group spans a whole drag.
    virtual void beginAnchorDrag() = 0;
    virtual void endAnchorDrag() noexcept = 0;
    // Runs one drag step in one edit scope that changed content; `target` is the only dragged
    // object, or null.
    virtual void runAnchorStep(const ObjectPtr& target, const std::function<void()>& step) = 0;
    // Moves the current scene's cursor.
    virtual void jumpToFrame(int frame) = 0;
};

} // namespace Anchor
