/*
 * Commands for the frame-range selection, the cursor jumps and the focus walks of the current
 * scene. The range lives in the scene's edit state as two frames, with -1 meaning unset, and only
 * storeRange writes it and tells the listeners. The focus walks search the scene's per-layer
 * object lists and go through the edit service's focus.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"

// The frame-range selection, the focus walks and the show/hide toggle of the Edit menu; the
// player bar and the preview's menu run the same commands.
namespace Edit::EditCommand {

namespace {

void storeRange(int start, int end)
{
    EditService& edit = CommandScope::getEditService();
    SceneEditState& state = edit.getCurrentScene()->editState;
    // An unchanged range sends no event.
    if (state.rangeStart == start && state.rangeEnd == end) {
        return;
    }
    state.rangeStart = start;
    state.rangeEnd = end;
    // The time gauge repaints from this list.
    edit.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(start, end);
}

bool rangeSet(const SceneEditState& state)
{
    // A range counts as set only when both ends are non-negative.
    return state.rangeStart >= 0 && state.rangeEnd >= 0;
}

// The focus object when it lies on a layer, else none.
std::shared_ptr<Object> focusOnLayer()
{
    const auto& focus = CommandScope::getEditService().getCurrentScene()->editState.focusObject;
    // An object with a negative layer is treated as not on a layer.
    return focus && focus->layer >= 0 ? focus : nullptr;
}

const LayerObjectList& focusLayer(const Object& focus)
{
    return CommandScope::getEditService().getCurrentScene()->getLayer(focus.layer);
}

void focusAndMoveTo(const std::shared_ptr<Object>& object)
{
    EditService& edit = CommandScope::getEditService();
    edit.getFocus().setFocusObject(object);
    edit.getFocus().setCursorFrame(object->start);
}

} // namespace

FrameRange rangeForStartAt(int cursor, int currentEnd, int lastFrame)
{
    // Example: with last frame 200, a cursor at 250 gives {200, 250}. A cursor at 50 with end 30
    // gives {50, 200}; with end 120 it gives {50, 120}.
    if (cursor > lastFrame) {
        return {lastFrame, cursor};
    }
    return {cursor, currentEnd >= cursor ? currentEnd : lastFrame};
}

FrameRange rangeForEndAt(int cursor, int currentStart)
{
    // An unset start, or one after the cursor, falls back to 0. Example: cursor 40 and start 60
    // give {0, 40}.
    return {currentStart >= 0 && currentStart <= cursor ? currentStart : 0, cursor};
}

void setRangeStartAtCursor()
{
    const Scene& scene = *CommandScope::getEditService().getCurrentScene();
    const SceneEditState& state = scene.editState;
    const FrameRange range = rangeForStartAt(state.cursorFrame, state.rangeEnd, scene.getLastFrame());
    storeRange(range.start, range.end);
}

void setRangeEndAtCursor()
{
    const SceneEditState& state = CommandScope::getEditService().getCurrentScene()->editState;
    const FrameRange range = rangeForEndAt(state.cursorFrame, state.rangeStart);
    storeRange(range.start, range.end);
}

void clearRange()
{
    const SceneEditState& state = CommandScope::getEditService().getCurrentScene()->editState;
    if (state.rangeStart == -1 && state.rangeEnd == -1) {
        return;
    }
    storeRange(-1, -1);
}

bool isRangeSet()
{
    return rangeSet(CommandScope::getEditService().getCurrentScene()->editState);
}

void jumpToRangeStart()
{
    EditService& edit = CommandScope::getEditService();
    const SceneEditState& state = edit.getCurrentScene()->editState;
    edit.getFocus().setCursorFrame(rangeSet(state) ? state.rangeStart : 0);
}

void jumpToRangeEnd()
{
    EditService& edit = CommandScope::getEditService();
    const Scene& scene = *edit.getCurrentScene();
    edit.getFocus().setCursorFrame(rangeSet(scene.editState) ? scene.editState.rangeEnd : scene.getLastFrame());
}

void focusObjectAtCursor()
{
    EditService& edit = CommandScope::getEditService();
    const Scene& scene = *edit.getCurrentScene();
    const SceneEditState& state = scene.editState;
    const int cursor = state.cursorFrame;
    const int layers = scene.getLastLayer() + 1;
    const auto& focus = state.focusObject;
    // When the focus covers the cursor, the search starts on the layer below it, so repeated calls
    // cycle through the stacked objects. Example: with five layers and the focus on layer 3, the
    // order is 4, 0, 1, 2, 3.
    const int first = focus && focus->layer >= 0 && focus->contains(cursor) ? focus->layer + 1 : 0;
    for (int i = 0; i < layers; ++i) {
        const LayerObjectList& layer = scene.getLayer((first + i) % layers);
        const size_t position = layer.lowerBoundEndFrame(cursor);
        // Skips a layer with no object left at the cursor, or whose first candidate starts after
        // it.
        if (position >= layer.objects.size() || layer.objects[position]->start > cursor) {
            continue;
        }
        // Already focused: the walk came round to it, nothing changes.
        edit.getFocus().setFocusObject(layer.objects[position]);
        return;
    }
}

void focusNextObject()
{
    const auto focus = focusOnLayer();
    if (!focus) {
        return;
    }
    const LayerObjectList& layer = focusLayer(*focus);
    // Searching from end + 1 finds the first object after the focus on its layer.
    const size_t position = layer.lowerBoundEndFrame(focus->end + 1);
    if (position < layer.objects.size()) {
        focusAndMoveTo(layer.objects[position]);
    }
}

void focusPreviousObject()
{
    const auto focus = focusOnLayer();
    if (!focus) {
        return;
    }
    const LayerObjectList& layer = focusLayer(*focus);
    // The object before `position` is the last one starting before the focus; a position of 0
    // means there is none.
    const size_t position = layer.upperBoundStartFrame(focus->start - 1);
    if (position == 0 || position > layer.objects.size()) {
        return;
    }
    focusAndMoveTo(layer.objects[position - 1]);
}

void toggleTargetObjectsEnabled()
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    // A first target without effects gives no state to decide from, so nothing changes.
    if (targets.empty() || targets.front()->effects.empty()) {
        return;
    }
    // The first target decides: a hidden one shows all, a shown one hides all.
    setEnableObject(targets, targets.front()->effects.front()->disabled);
}

} // namespace Edit::EditCommand
