#pragma once

#include "anchor/AnchorItem.h"

namespace Anchor {

// What the window that shows the anchors gives the anchor control: the keys of a press, the mouse
// capture of a drag, the undo records, the click selection and the object setting window. Whoever
// makes the control supplies it; only the keys have a default, the keyboard as the UI thread's
// current message found it, and the rest is the host's alone, so a host cannot leave one out
// without failing to compile. UI thread.
class AnchorHost {
public:
    virtual ~AnchorHost() = default;
    virtual bool isCtrlDown();
    virtual bool isShiftDown();
    // Takes the mouse capture for a drag from the press point; sizeAll for the camera drag.
    virtual void beginCapture(int x, int y, bool sizeAll) = 0;
    // A drag ended on its own (an effect failed): the capture goes.
    virtual void releaseCapture() = 0;
    // Records the undo state of an effect once per drag.
    virtual void pushEffectUndo(const ObjectPtr& object, const EffectPtr& effect) = 0;
    // The click selection of the document, with the object's group when asked.
    virtual void clickSelectObject(const ObjectPtr& object, bool withGroup) = 0;
    // The buttons and section anchors of the anchor effects: switch the clipping view; show an
    // object's values at a frame in the object setting window.
    virtual void toggleClippingView() = 0;
    virtual void showSettingSection(const ObjectPtr& object, int frame) = 0;
    // The object setting window's current section (-1 none), and whether it shows the section
    // after it too.
    virtual int currentSection() = 0;
    virtual bool nextSectionShown() = 0;
};

} // namespace Anchor
