/*
 * Turns pointer, wheel and key input over the timeline's object rows into focus, selection and
 * gestures. Each pointer move hit-tests the object and part under it and keeps them in hovered_,
 * hoveredPart_ and hoveredIndex_, redrawing only the rows whose highlight changes. A left press on
 * a hovered object goes through pressObject, which sets focus and selection and then starts a
 * move, trim or middle-point gesture. A left press elsewhere starts a band or cursor gesture, and
 * a right press starts a pan. Drags and arrow keys go to gesture_, and endGesture asks the gesture
 * for its outcome and sends the change events.
 */
#include "component/timeline/EditLayerObjectControl.h"

#include "component/common/ClickSelection.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/TimeGaugeControl.h"
#include "component/timeline/TimelineBandGesture.h"
#include "component/timeline/TimelineMiddlePointGesture.h"
#include "component/timeline/TimelineMoveGesture.h"
#include "component/timeline/TimelineTrimGesture.h"
#include "component/timeline/TimelineViewGestures.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "window/KeyState.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <climits>

namespace Component {

namespace {

using Cursor = Window::Cursor;

} // namespace

// Listens for focus, scene, selection and cache events. A scene change forgets the hovered object
// and the tracked focus, then records the new view's focus without drawing rows.
EditLayerObjectControl::EditLayerObjectControl(Window::WindowControl& parent, EditComponent& owner)
    : EventInstance(owner.edit.getEvents()), WindowControlRenderTarget(parent, owner.layerHeaderWidth, 0, 0, 0),
      owner_(owner), edit_(owner.edit)
{
    // These flags let the area receive right presses, wheel turns, context menus and file drops.
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
    acceptsDrop = true;
    addListener<Event::ListenerType::FocusObject>([this](const auto& focus) { trackFocusObject(focus, true); });
    addListener<Event::ListenerType::SceneChanged>([this](int) {
        trackedFocus_.reset();
        hovered_.reset();
        trackFocusObject(owner_.view().focusObject, false);
    });
    addListener<Event::ListenerType::SelectionChanged>([this] { procPaint(); });
    addListener<Event::ListenerType::CacheItemLoaded>([this] { procPaint(); });
    // Seeded directly so the first FocusObject event compares against the focus present at
    // construction.
    trackedFocus_ = owner_.view().focusObject;
}

// A window rebuilt in the middle of a gesture drops the gesture, which closes its undo group.
EditLayerObjectControl::~EditLayerObjectControl() = default;

TimelineGeometry::Mapping EditLayerObjectControl::mapping() const
{
    const Edit::SceneEditState& view = owner_.view();
    return {view.zoom.value, view.displayFrame, view.displayLayer, owner_.layerHeight, owner_.visibleFrames};
}

std::shared_ptr<Edit::Object> EditLayerObjectControl::hitTestObject(int x, int y) const
{
    return TimelineGeometry::hitTestObject(mapping(), owner_.scene(), x, y);
}

// The same pointer does nothing. Otherwise the new focus is stored, and with repaint the old focus
// row is drawn only when it differs from the new one. Old and new both on layer 3 draw row 3 once;
// old on layer 3 and new null also draw row 3.
void EditLayerObjectControl::trackFocusObject(const std::shared_ptr<Edit::Object>& focus, bool repaint)
{
    if (focus == trackedFocus_) {
        return;
    }
    const std::shared_ptr<Edit::Object> old = std::exchange(trackedFocus_, focus);
    if (!repaint) {
        return;
    }
    if (old && (!focus || old->layer != focus->layer)) {
        drawLayer(old->layer);
    }
    if (focus) {
        drawLayer(focus->layer);
    }
}

void EditLayerObjectControl::clearHover()
{
    if (!hovered_) {
        return;
    }
    // The layer is read before the reset, as that row still shows the hover highlight.
    const int layer = hovered_->layer;
    hovered_.reset();
    hoveredPart_ = Part::Body;
    hoveredIndex_ = -1;
    drawLayer(layer);
}

void EditLayerObjectControl::procMouseMove(int x, int y)
{
    const std::shared_ptr<Edit::Object> object = hitTestObject(x, y);
    if (!object) {
        clearHover();
        return;
    }
    // The part under x depends on whether the object's layer is locked, so the lock is read before
    // the part test.
    const bool locked = owner_.scene().getLayer(object->layer).layer->locked;
    const TimelineGeometry::Hit hit = TimelineGeometry::hitTestPart(mapping(), *object, locked, x);
    // Repaints only when the object, part or index changed, not on every pixel of movement. Moving
    // to another layer clears the old row first; within one layer the single redraw below covers
    // both.
    if (object != hovered_ || hit.part != hoveredPart_ || hit.index != hoveredIndex_) {
        if (hovered_ && hovered_->layer != object->layer) {
            clearHover();
        }
        hovered_ = object;
        hoveredPart_ = hit.part;
        hoveredIndex_ = hit.index;
        drawLayer(object->layer);
        // Asks for a leave notice so procMouseLeave can drop the highlight.
        trackMouseLeave();
    }
    // Edges and middle points show the resize cursor, except with Ctrl held, since a Ctrl press on
    // them selects instead of trimming.
    if (hit.part != Part::Body && !Window::isKeyDown(VK_CONTROL)) {
        mouseService->getCursors().setCursor(Cursor::SizeWE);
    }
}

void EditLayerObjectControl::procMouseLeave()
{
    clearHover();
}

void EditLayerObjectControl::procMouseWheel(int x, int, int delta)
{
    owner_.wheelView(x, delta);
}

void EditLayerObjectControl::procLeftButtonDown(int x, int y)
{
    // A negative y is a press forwarded from the time gauge above the area; it never hovers or
    // grabs an object.
    if (y >= 0) {
        procMouseMove(x, y);
    } else {
        clearHover();
    }
    if (hovered_) {
        pressObject(x, y);
        return;
    }
    const bool ctrl = Window::isKeyDown(VK_CONTROL);
    // Ctrl on empty space draws a selection band, and the selection it makes lasts until Ctrl is
    // released.
    if (ctrl) {
        mouseService->getCursors().setCursor(Cursor::Arrow);
        holdSelectionUntilCtrlRelease(*this);
        mouseService->getPress().beginDrag(0, 0, Cursor::Arrow);
        gesture_ = std::make_unique<TimelineBandGesture>(owner_, *this, x, y);
        return;
    }
    Edit::SceneEditState& view = owner_.view();
    if (y < 0) {
        // Forwarded from the time gauge: a double click there clears the frame range.
        if (view.rangeStart >= 0 && mouseService->getPress().isDoubleClick() && !Window::isKeyDown(VK_SHIFT)) {
            view.rangeStart = view.rangeEnd = -1;
            owner_.timeGauge->procPaint();
            edit_.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(-1, -1);
            return;
        }
    }
    // Any other press moves the cursor frame from x.
    mouseService->getCursors().setCursor(Cursor::Arrow);
    mouseService->getPress().beginDrag(0, 0, Cursor::Arrow);
    // The old gesture is destroyed before the new one is built, so any undo group it holds closes
    // before the next gesture is constructed.
    gesture_.reset();
    gesture_ = std::make_unique<TimelineCursorGesture>(owner_, *this, x);
}

// Without Ctrl, focus follows the setting. With singleClickFocusLayerObject, a single click
// focuses the object. Without it, only a double click on an unfocused object focuses it. Either
// way, a double click on the focused object clears focus. Ctrl leaves focus alone.
void EditLayerObjectControl::pressObject(int x, int y)
{
    const std::shared_ptr<Edit::Object> object = hovered_;
    const bool ctrl = Window::isKeyDown(VK_CONTROL);
    const bool isDouble = mouseService->getPress().isDoubleClick();
    Edit::Scene& scene = owner_.scene();
    if (!ctrl) {
        if (!isDouble || object != owner_.view().focusObject) {
            if (edit_.settings.singleClickFocusLayerObject ? !isDouble : isDouble) {
                edit_.getFocus().setFocusObject(object);
            }
        } else {
            edit_.getFocus().setFocusObject(nullptr);
        }
    }
    // Captured before any branch, as the gestures take the part and index of the press.
    const TimelineObjectGesture::Grab grab{object, hoveredPart_, hoveredIndex_};
    if (isDouble && ctrl) {
        // Ctrl + double click selects a run of the layer.
        Edit::Selection& selection = owner_.view().selection;
        for (const auto& other : scene.getLayer(object->layer).objects) {
            // Body takes the whole layer, LeftEdge the objects starting before the clicked one,
            // and RightEdge those ending after it; any other part takes nothing. Each taken object
            // brings its group.
            const bool take = hoveredPart_ == Part::Body        ? true
                              : hoveredPart_ == Part::LeftEdge  ? other->start < object->start
                              : hoveredPart_ == Part::RightEdge ? other->end > object->end
                                                                : false;
            if (take) {
                selection.addObjectWithGroup(other, scene);
            }
        }
        // The event and the Ctrl hold are sent only when something is selected; the press still
        // falls through to the click selection and a move gesture below.
        if (!selection.objects.empty()) {
            holdSelectionUntilCtrlRelease(*this);
            edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
        }
    } else if (hoveredPart_ != Part::Body && !ctrl) {
        mouseService->getCursors().setCursor(Cursor::SizeWE);
        mouseService->getPress().beginDrag(0, 0, Cursor::SizeWE);
        gesture_.reset();
        if (hoveredPart_ == Part::MiddlePoint) {
            edit_.getFocus().selectObject(object, true);
            gesture_ = std::make_unique<TimelineMiddlePointGesture>(owner_, *this, grab, x, y);
        } else {
            TimelineTrimGesture::selectForTrim(owner_, grab);
            gesture_ = std::make_unique<TimelineTrimGesture>(owner_, *this, grab, x, y);
        }
        drawLayer(object->layer);
        return;
    }
    mouseService->getCursors().setCursor(Cursor::Arrow);
    // The last flag groups the click when the setting is nonzero.
    clickSelectObject(edit_, *this, object, edit_.settings.clickLayerObjectSelectGroup != 0);
    if (isDouble && ctrl) {
        // The run keeps the clicked object: its own first click selected it already.
        owner_.view().selection.alreadySelected = nullptr;
    }
    mouseService->getPress().beginDrag(0, 0, Cursor::Arrow);
    gesture_.reset();
    gesture_ = std::make_unique<TimelineMoveGesture>(owner_, *this, grab, x, y);
}

// Takes over the press capture when the source holds it, so the drag events come here. The point
// is shifted by the offset between the two rects: from.rect.x 0, rect.x 120 and x 150 give 30. A
// source above the area yields a negative y, which procLeftButtonDown reads as a gauge press.
void EditLayerObjectControl::forwardPress(Window::WindowControl& from, int x, int y, bool right)
{
    if (mouseService->getPress().getCaptured() == &from) {
        mouseService->getPress().handOverPress(this);
    }
    const int ax = x + from.rect.x - rect.x;
    const int ay = y + from.rect.y - rect.y;
    if (right) {
        procRightButtonDown(ax, ay);
    } else {
        procLeftButtonDown(ax, ay);
    }
}

// The right button always pans, whatever lies under the pointer.
void EditLayerObjectControl::procRightButtonDown(int x, int y)
{
    mouseService->getPress().beginDrag(x, y, Cursor::SizeAll);
    gesture_.reset();
    gesture_ = std::make_unique<TimelinePanGesture>(owner_, *this);
}

// Drags without a gesture are dropped. A throwing step ends the gesture without releasing the
// selection, drops it and hides the tooltip, then passes the exception on.
void EditLayerObjectControl::procMouseDrag(int dx, int dy)
{
    if (!gesture_) {
        return;
    }
    try {
        gesture_->drag(dx, dy);
    } catch (...) {
        // A failed step ends the gesture: an open undo group would block every shortcut.
        endGesture(false);
        finishDrag();
        throw;
    }
}

// Only Left and Right are taken, each moving the gesture by one frame. Returns false without a
// gesture or when the gesture refuses the step, so the caller may handle the key.
bool EditLayerObjectControl::procDragKeyDown(int key)
{
    if (key != VK_LEFT && key != VK_RIGHT) {
        return false;
    }
    // Keys do not snap.
    return gesture_ && gesture_->stepFrames(key == VK_LEFT ? -1 : 1);
}

// Losing capture ends the gesture and releases a Ctrl-held selection.
void EditLayerObjectControl::procCaptureLost()
{
    endGesture(true);
    finishDrag();
}

// Cancelling ends the gesture but keeps the selection.
void EditLayerObjectControl::procDragCancel()
{
    endGesture(false);
    finishDrag();
}

// Ctrl release ends the gesture and the held selection. The gesture object stays unless its
// outcome says it is over.
void EditLayerObjectControl::procKeyRelease()
{
    endGesture(true);
}

// The gesture is dropped only when it reports itself over. A change sends ObjectChanged, which
// takes precedence over a plain repaint of the view.
void EditLayerObjectControl::endGesture(bool releaseSelection)
{
    const TimelineGesture::Outcome outcome = gesture_ ? gesture_->end() : TimelineGesture::Outcome{};
    if (outcome.over) {
        gesture_.reset();
    }
    if (releaseSelection) {
        clickClearSelection(edit_, *this);
    }
    if (outcome.changed) {
        edit_.getEvents().callListeners<Event::ListenerType::ObjectChanged>(nullptr);
    } else if (outcome.repaint) {
        owner_.refreshView(-1);
    }
}

// Drops the gesture whatever its outcome and hides the drag tooltip.
void EditLayerObjectControl::finishDrag()
{
    gesture_.reset();
    Window::ToolTips::hide();
}

// Empty when the cursor cannot be read or lies outside the visible part of the area. The frame is
// measured from the area's left edge and clamped to 0..INT_MAX, so a point left of frame 0 pastes
// at 0. The layer is not clamped.
std::optional<std::pair<int, int>> EditLayerObjectControl::getPointerPosition() const
{
    POINT point{};
    if (!::GetCursorPos(&point) || !::ScreenToClient(hwnd, &point)) {
        return std::nullopt;
    }
    if (!clippedRect.contains(point.x, point.y)) {
        return std::nullopt;
    }
    const int64_t frame = owner_.frameAt(point.x - rect.x);
    return std::pair{owner_.layerAt(point.y - rect.y), static_cast<int>(std::clamp<int64_t>(frame, 0, INT_MAX))};
}

} // namespace Component
