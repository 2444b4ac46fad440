/*
 * Handles pointer and key input for the timeline's object area: hover, focus, selection, and
 * starting and ending the drag gestures whose steps live in the drag file. A press chooses a Mode
 * through beginDrag or beginObjectDrag, which record the press layer and frame and the view
 * origin. procMouseDrag then sends each step to the handler for the current mode. endGesture and
 * finishDrag close the gesture, commit the undo group opened for object drags, and reset the mode
 * and recorded state. Event listeners keep trackedFocus and the hover in step with focus and scene
 * changes, and repaint when the selection or cache changes. Presses on the time gauge or layer
 * header arrive through forwardPress.
 */
#include "component/EditLayerObjectControl.h"

#include "component/EditComponent.h"
#include "component/TimeGaugeControl.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "system/Log.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <climits>

namespace Component {

namespace {

using Cursor = Window::WindowMouseService::Cursor;

} // namespace

EditLayerObjectControl::EditLayerObjectControl(Window::WindowControl& parent, EditComponent& owner)
    : EventInstance(owner.edit.getEvents()), WindowControlRenderTarget(parent, owner.layerHeaderWidth, 0, 0, 0),
      owner_(owner), edit_(owner.edit)
{
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
    acceptsDrop = true;
    // Focus changes from anywhere repaint the affected rows.
    addListener<Event::ListenerType::FocusObject>([this](const auto& focus) { trackFocusObject(focus, true); });
    addListener<Event::ListenerType::SceneChanged>([this](int) {
        // Objects of the previous scene must not stay referenced, so both pointers are dropped
        // before the new focus is tracked; this path does not repaint.
        trackedFocus.reset();
        hovered.reset();
        trackFocusObject(owner_.view().focusObject, false);
    });
    addListener<Event::ListenerType::SelectionChanged>([this] { procPaint(); });
    addListener<Event::ListenerType::CacheItemLoaded>([this] { procPaint(); });
    // Initial focus is taken silently; nothing is drawn yet.
    trackedFocus = owner_.view().focusObject;
}

EditLayerObjectControl::~EditLayerObjectControl()
{
    // A window rebuilt in the middle of a gesture must not leave its undo group open.
    if (undoOpen_) {
        edit_.getUndo().commitGroup();
    }
}

TimelineGeometry::Mapping EditLayerObjectControl::mapping() const
{
    const Edit::SceneEditState& view = owner_.view();
    return {view.zoom.value, view.displayFrame, view.displayLayer, owner_.layerHeight, owner_.visibleFrames};
}

std::shared_ptr<Edit::Object> EditLayerObjectControl::hitTestObject(int x, int y) const
{
    return TimelineGeometry::hitTestObject(mapping(), owner_.scene(), x, y);
}

void EditLayerObjectControl::trackFocusObject(const std::shared_ptr<Edit::Object>& focus, bool repaint)
{
    if (focus == trackedFocus) {
        return;
    }
    const std::shared_ptr<Edit::Object> old = std::exchange(trackedFocus, focus);
    if (!repaint) {
        return;
    }
    // The old row is redrawn only when it differs from the new focus's row, so a focus change
    // within one layer draws that row once.
    if (old && (!focus || old->layer != focus->layer)) {
        drawLayer(old->layer);
    }
    if (focus) {
        drawLayer(focus->layer);
    }
}

void EditLayerObjectControl::clearHover()
{
    if (!hovered) {
        return;
    }
    // The layer is read before the pointer is reset.
    const int layer = hovered->layer;
    hovered.reset();
    hoveredPart = Part::Body;
    hoveredIndex = -1;
    drawLayer(layer);
}

void EditLayerObjectControl::procMouseMove(int x, int y)
{
    const std::shared_ptr<Edit::Object> object = hitTestObject(x, y);
    if (!object) {
        clearHover();
        return;
    }
    const bool locked = owner_.scene().getLayer(object->layer).layer->locked;
    const TimelineGeometry::Hit hit = TimelineGeometry::hitTestPart(mapping(), *object, locked, x);
    // Repaints only when the hovered object, part or middle-point index changed. When the hover
    // jumps to another layer the old row is cleared first; within the same layer one redraw covers
    // both.
    if (object != hovered || hit.part != hoveredPart || hit.index != hoveredIndex) {
        if (hovered && hovered->layer != object->layer) {
            clearHover();
        }
        hovered = object;
        hoveredPart = hit.part;
        hoveredIndex = hit.index;
        drawLayer(object->layer);
        trackMouseLeave();
    }
    // With Ctrl held an edge shows the normal cursor, matching pressObject, which treats a Ctrl
    // press on an edge as a selection click.
    if (hit.part != Part::Body && !edit_.isKeyDown(VK_CONTROL)) {
        mouseService->setCursor(Cursor::SizeWE);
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
    // A negative y comes from a press forwarded by the time gauge, which never lies on an object,
    // so any hover is cleared.
    if (y >= 0) {
        procMouseMove(x, y);
    } else {
        clearHover();
    }
    if (hovered) {
        pressObject(x, y);
        return;
    }
    const bool ctrl = edit_.isKeyDown(VK_CONTROL);
    if (ctrl) {
        mouseService->setCursor(Cursor::Arrow);
        // Ctrl is registered as held for this control only when no key hold exists yet.
        if (mouseService->getKeyHold() == 0) {
            mouseService->setKeyHold(this, VK_CONTROL);
        }
        bandX_ = x;
        bandY_ = y;
        band_ = {x, y, 0, 0};
        // The band starts as a zero-size rectangle at the press point; procMouseDrag grows it.
        beginDrag(Mode::Band, x, y);
        return;
    }
    Edit::SceneEditState& view = owner_.view();
    if (y < 0) {
        // Forwarded from the time gauge: a double click there clears the frame range.
        if (view.rangeStart >= 0 && mouseService->isDoubleClick() && !edit_.isKeyDown(VK_SHIFT)) {
            view.rangeStart = view.rangeEnd = -1;
            owner_.timeGauge->procPaint();
            edit_.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(-1, -1);
            return;
        }
    }
    mouseService->setCursor(Cursor::Arrow);
    beginDrag(Mode::Cursor, x, y);
    // A plain press on empty space moves the cursor to the clicked frame and keeps following the
    // pointer while dragging.
    owner_.setCursorFromPixel(x);
}

void EditLayerObjectControl::pressObject(int x, int y)
{
    const std::shared_ptr<Edit::Object> object = hovered;
    const bool ctrl = edit_.isKeyDown(VK_CONTROL);
    const bool isDouble = mouseService->isDoubleClick();
    Edit::Scene& scene = owner_.scene();
    // Without Ctrl a double click on the focused object clears the focus. Otherwise the focus
    // follows a single click when singleClickFocusLayerObject is on, and only a double click when
    // it is off.
    if (!ctrl) {
        if (!isDouble || object != owner_.view().focusObject) {
            if (edit_.settings.singleClickFocusLayerObject ? !isDouble : isDouble) {
                edit_.setFocusObject(object);
            }
        } else {
            edit_.setFocusObject(nullptr);
        }
    }
    if (isDouble && ctrl) {
        // Ctrl + double click selects a run of the layer.
        Edit::Selection& selection = owner_.view().selection;
        for (const auto& other : scene.getLayer(object->layer).objects) {
            // Body takes every object of the layer, the left edge those starting before the
            // clicked object, the right edge those ending after it, and a middle point none.
            const bool take = hoveredPart == Part::Body        ? true
                              : hoveredPart == Part::LeftEdge  ? other->start < object->start
                              : hoveredPart == Part::RightEdge ? other->end > object->end
                                                               : false;
            if (take) {
                selection.addObjectWithGroup(other, scene);
            }
        }
        // Nothing is announced when the run selected nothing.
        if (!selection.objects.empty()) {
            if (mouseService->getKeyHold() == 0) {
                mouseService->setKeyHold(this, VK_CONTROL);
            }
            edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
        }
    } else if (hoveredPart != Part::Body && !ctrl) {
        mouseService->setCursor(Cursor::SizeWE);
        if (hoveredPart == Part::MiddlePoint) {
            edit_.selectObject(object, true);
            beginObjectDrag(Mode::Point, x, y);
        } else {
            prepareEdgeDrag();
            beginObjectDrag(hoveredPart == Part::LeftEdge ? Mode::Start : Mode::End, x, y);
        }
        drawLayer(object->layer);
        return;
    }
    mouseService->setCursor(Cursor::Arrow);
    edit_.clickSelectObject(this, object, edit_.settings.clickLayerObjectSelectGroup != 0);
    if (isDouble && ctrl) {
        // The run keeps the clicked object: its own first click selected it already.
        owner_.view().selection.alreadySelected = nullptr;
    }
    beginObjectDrag(Mode::Move, x, y);
}

// An existing selection is trimmed as it is. Otherwise the hovered object is selected, plus group
// members on unlocked layers: with Shift all of them, without it only those sharing the dragged
// edge frame. For example, with a left edge at 100, a member starting at 100 joins and one
// starting at 120 does not.
void EditLayerObjectControl::prepareEdgeDrag()
{
    Edit::Scene& scene = owner_.scene();
    Edit::Selection& selection = scene.editState.selection;
    if (!selection.objects.empty()) {
        return;
    }
    edit_.selectObject(hovered, false);
    if (hovered->group) {
        const bool shift = edit_.isKeyDown(VK_SHIFT);
        for (const auto& member : hovered->group->getObjectList(scene)) {
            if (member->selected || scene.getLayer(member->layer).layer->locked) {
                continue;
            }
            const bool sameEdge =
                hoveredPart == Part::LeftEdge ? member->start == hovered->start : member->end == hovered->end;
            if (shift || sameEdge) {
                selection.addObject(member, scene);
            }
        }
    }
    if (!selection.objects.empty()) {
        edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
    }
}

void EditLayerObjectControl::beginDrag(Mode newMode, int x, int y)
{
    if (newMode != Mode::Pan) {
        // Left drags arrive in the area's own coordinates.
        const bool edge = newMode == Mode::Start || newMode == Mode::End || newMode == Mode::Point;
        // Pan is left out because procRightButtonDown already started its drag with the press
        // coordinates.
        mouseService->beginDrag(0, 0, edge ? Cursor::SizeWE : Cursor::Arrow);
    }
    mode = newMode;
    subMode = 0;
    moved_ = false;
    // The view origin at the press is what pan offsets from.
    pressFirstLayer_ = owner_.view().displayLayer;
    pressFirstFrame_ = owner_.view().displayFrame;
    if (mode == Mode::Start || mode == Mode::End || mode == Mode::Point) {
        showMoveTime();
    }
    // Press and current positions start equal. Drag steps measure from the current position, and
    // the layer and frame limits are measured from the press.
    pressLayer_ = currentLayer_ = owner_.layerAt(y);
    pressFrame_ = currentFrame_ = owner_.frameAt(x);
}

void EditLayerObjectControl::beginObjectDrag(Mode newMode, int x, int y)
{
    beginDrag(newMode, x, y);
    const auto& selected = owner_.view().selection.objects;
    // Opened at most once per gesture, so repeated presses never nest groups.
    if (!undoOpen_) {
        edit_.getUndo().beginGroup();
        undoOpen_ = true;
    }
    for (const auto& object : selected) {
        // Each selected object's state is recorded before any change, so one undo restores the
        // whole gesture.
        edit_.getUndo().pushObjectUpdate(object);
    }
    // The selection's extent at the press; moveSelection limits the move against it, shifted by
    // the offset moved so far.
    footprint_ = Edit::getObjectListRange(selected);
    if (mode == Mode::Point && edit_.isKeyDown(VK_SHIFT) && hoveredPart == Part::MiddlePoint && hovered) {
        // With Shift on a middle point, pressing left of it gives subMode 1 and right of it 2.
        // dragMiddlePoint then moves the start or the end along with the point. Otherwise subMode
        // stays 0 and only the point moves.
        subMode = x < owner_.px(TimelineGeometry::pointFrame(*hovered, hoveredIndex)) ? 1 : 2;
    }
    recordedEdges_.clear();
    if (mode == Mode::Start || mode == Mode::End) {
        for (const auto& object : selected) {
            // The original edges are stored in selection order; notifyEdgeChange matches them to
            // objects by index.
            recordedEdges_.push_back(mode == Mode::Start ? object->start : object->end);
        }
    }
}

void EditLayerObjectControl::forwardPress(Window::WindowControl& from, int x, int y, bool right)
{
    // If the source control holds the capture, it is passed to this area first, so the following
    // drag messages arrive here.
    if (mouseService->getCaptured() == &from) {
        mouseService->handOverPress(this);
    }
    // Translates into this area's coordinates: source point plus source origin minus this origin.
    // For example, header x 50 with the header at 0 and the area at 120 gives -70.
    const int ax = x + from.rect.x - rect.x;
    const int ay = y + from.rect.y - rect.y;
    if (right) {
        procRightButtonDown(ax, ay);
    } else {
        procLeftButtonDown(ax, ay);
    }
}

void EditLayerObjectControl::procRightButtonDown(int x, int y)
{
    mouseService->beginDrag(x, y, Cursor::SizeAll);
    beginDrag(Mode::Pan, x, y);
}

void EditLayerObjectControl::procMouseDrag(int dx, int dy)
{
    try {
        // Any drag message in an object mode counts as movement, even if the step ends up changing
        // nothing.
        moved_ |= mode == Mode::Move || mode == Mode::Start || mode == Mode::End || mode == Mode::Point;
        switch (mode) {
        case Mode::Move:
            if (owner_.view().selection.objects.empty()) {
                mouseService->setCursor(Cursor::No);
            } else {
                dragMove(dx, dy);
            }
            break;
        case Mode::Start:
        case Mode::End:
        case Mode::Point: {
            // dx is an absolute x in this area, so the step is the frame under the pointer minus
            // the frame reached so far. For example, current frame 100 and pointer frame 104 gives
            // 4 before snapping.
            int64_t delta = owner_.frameAt(dx) - currentFrame_;
            applySnap(delta);
            applyFrameStep(delta);
            break;
        }
        case Mode::Cursor:
            owner_.setCursorFromPixel(dx);
            break;
        case Mode::Band:
            // Normalised from the press point, e.g. press (50,10) and pointer (20,40) gives
            // {20,10,30,30}.
            band_ = {std::min(bandX_, dx), std::min(bandY_, dy), std::abs(dx - bandX_), std::abs(dy - bandY_)};
            selectInBand();
            break;
        case Mode::Pan:
            pan(dx, dy);
            break;
        case Mode::None:
            break;
        }
    } catch (...) {
        // A failed step ends the gesture: an open undo group would block every shortcut.
        endGesture(false);
        finishDrag();
        // The exception still propagates after the gesture has been closed.
        throw;
    }
}

void EditLayerObjectControl::pan(int dx, int dy)
{
    const int64_t lastLayer = std::max<int64_t>(0, owner_.layerExtent.value - owner_.visibleRows);
    const int64_t lastFrame = std::max<int64_t>(0, owner_.frameExtent.value - owner_.visibleFrames);
    // Dragging down by one row height shows one layer earlier; the result is kept between 0 and
    // the last first layer.
    const int64_t layer = std::clamp<int64_t>(pressFirstLayer_ - dy / owner_.layerHeight, 0, lastLayer);
    const int64_t frame =
        std::clamp<int64_t>(pressFirstFrame_ - int64_t(dx) * 10000 / owner_.view().zoom.value, 0, lastFrame);
    owner_.setView(static_cast<int>(layer), frame, owner_.view().cursorFrame);
}

bool EditLayerObjectControl::procDragKeyDown(int key)
{
    // Returning false leaves other keys, and arrows outside object drags, to the caller.
    if (key != VK_LEFT && key != VK_RIGHT) {
        return false;
    }
    if (mode != Mode::Move && mode != Mode::Start && mode != Mode::End && mode != Mode::Point) {
        return false;
    }
    // Keys do not snap.
    applyFrameStep(key == VK_LEFT ? -1 : 1);
    return true;
}

void EditLayerObjectControl::applyFrameStep(int64_t delta)
{
    if (mode == Mode::Move) {
        int64_t layers = 0;
        // The step functions reduce delta by reference to what they applied, so currentFrame_
        // below follows the real position.
        moveSelection(layers, delta);
    } else if (mode == Mode::Start) {
        dragStart(delta);
    } else if (mode == Mode::End) {
        dragEnd(delta);
    } else {
        dragMiddlePoint(delta);
    }
    currentFrame_ += delta;
    moved_ = true;
}

void EditLayerObjectControl::selectInBand()
{
    // The band is clipped to the area and turned into an inclusive range of layers and frames.
    const int top = owner_.layerAt(std::max(band_.y, 0));
    const int bottom = owner_.layerAt(std::min(band_.y + band_.height, rect.height));
    const int64_t from = owner_.frameAt(std::max(band_.x, 0));
    const int64_t to = owner_.frameAt(std::min(band_.x + band_.width, rect.width));
    Edit::Scene& scene = owner_.scene();
    for (int layer = std::max(top, 0); layer <= bottom && layer < scene.getLayerCount(); ++layer) {
        const auto& list = scene.getLayer(layer);
        // Narrowed to int for the lookup; objects are scanned from the first whose end reaches it
        // until one starts after to.
        const int start = static_cast<int>(std::clamp<int64_t>(from, INT_MIN, INT_MAX));
        for (size_t i = list.lowerBoundEndFrame(start); i < list.objects.size(); ++i) {
            if (list.objects[i]->start > to) {
                break;
            }
            // Objects leaving the band stay selected; the band only adds.
            if (!list.objects[i]->selected) {
                edit_.selectObject(list.objects[i], false);
            }
        }
    }
    edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
}

void EditLayerObjectControl::procCaptureLost()
{
    // Losing capture also clears the selection; a cancel (procDragCancel) keeps it.
    endGesture(true);
    finishDrag();
}

void EditLayerObjectControl::procDragCancel()
{
    endGesture(false);
    finishDrag();
}

void EditLayerObjectControl::procKeyRelease()
{
    endGesture(true);
}

void EditLayerObjectControl::endGesture(bool releaseSelection)
{
    bool repaint = false;
    // A band with area was drawn and must be erased.
    if (band_.width != 0 && band_.height != 0) {
        repaint = true;
    }
    band_ = {};
    const bool objectMode = mode == Mode::Move || mode == Mode::Start || mode == Mode::End || mode == Mode::Point;
    const bool dragged = objectMode && moved_;
    // A press in an object mode without movement takes out the object that was already selected.
    // For example, clicking a selected object without dragging deselects it.
    if (objectMode && !dragged) {
        // A click on an object that was already selected takes it out again.
        Edit::Selection& selection = owner_.view().selection;
        if (const Edit::Object* again = std::exchange(selection.alreadySelected, nullptr)) {
            auto& objects = selection.objects;
            const auto found =
                std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == again; });
            if (found != objects.end()) {
                (*found)->selected = false;
                objects.erase(found);
                repaint = true;
            }
        }
    }
    // Only object modes hold an undo group and edge records; the other modes reset through the
    // callers.
    if (objectMode) {
        finishDrag();
    }
    if (releaseSelection) {
        edit_.clickClearSelection(this);
    }
    if (dragged) {
        // The drag steps do not announce content changes, so the change is announced once here.
        edit_.getEvents().callListeners<Event::ListenerType::ObjectChanged>(nullptr);
    } else if (repaint) {
        owner_.refreshView(-1);
    }
}

void EditLayerObjectControl::finishDrag()
{
    try {
        // A failing effect is only logged, so the undo group is still committed and the state
        // reset.
        notifyEdgeChange();
    } catch (const std::exception& error) {
        System::Log::warn("Component::EditLayerObjectControl::finishDrag", "%s", error.what());
    }
    if (undoOpen_) {
        undoOpen_ = false;
        edit_.getUndo().commitGroup();
    }
    mode = Mode::None;
    footprint_ = {};
    recordedEdges_.clear();
    moved_ = false;
    Window::ToolTips::hide();
}

void EditLayerObjectControl::notifyEdgeChange()
{
    if (mode != Mode::Start && mode != Mode::End) {
        return;
    }
    // If the selection's size differs from the recorded edges, the index match would be wrong, so
    // nothing is sent.
    const auto selected = owner_.view().selection.objects;
    if (selected.size() != recordedEdges_.size() || selected.empty()) {
        return;
    }
    Edit::UpdateSection section = edit_.createUpdateSection();
    for (size_t i = 0; i < selected.size(); ++i) {
        Edit::Object& object = *selected[i];
        // Only objects whose first effect is of the input kind receive the event, together with
        // the edge frame recorded at the press.
        if (object.effects.empty() || object.effects.front()->kind != Effect::EffectBase::KindInput) {
            continue;
        }
        Effect::ItemEvent event{mode == Mode::Start ? Effect::ItemEvent::TimelineDragA
                                                    : Effect::ItemEvent::TimelineDragB,
                                &section, &object, object.effects.front(), static_cast<int>(recordedEdges_[i])};
        object.effects.front()->procItemEvent(event);
    }
}

std::optional<std::pair<int, int>> EditLayerObjectControl::getPointerPosition() const
{
    POINT point{};
    // No position when the pointer cannot be read or lies outside the visible part of the area.
    if (!::GetCursorPos(&point) || !::ScreenToClient(hwnd, &point)) {
        return std::nullopt;
    }
    if (!clippedRect.contains(point.x, point.y)) {
        return std::nullopt;
    }
    const int64_t frame = owner_.frameAt(point.x - rect.x);
    // The frame is kept between 0 and INT_MAX; the layer is passed on as layerAt returns it.
    return std::pair{owner_.layerAt(point.y - rect.y), static_cast<int>(std::clamp<int64_t>(frame, 0, INT_MAX))};
}

} // namespace Component
