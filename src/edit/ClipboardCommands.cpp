/*
 * Copies target objects into the edit service's clipboard list and pastes lists back onto the
 * current scene. Each paste position leads to pasteObjectList, which checks the bounds, opens one
 * command scope and rebuilds every object with its effects, flags and groups as one undo step.
 * placeObjectList first moves the list right until every layer's span is free.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/ObjectList.h"
#include "edit/Scene.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>

// Copy, paste and duplicate through the object clipboard.
namespace Edit::EditCommand {

namespace {

// The search only moves down and right, so it ends; the layer limit ends it for a list taller
// than the free layers left.
int findFreeLayerOffset(const ObjectList& list, const Scene& scene, int frameOffset, int layerOffset)
{
    while (!list.canPlaceAt(scene, frameOffset, layerOffset)) {
        if (layerOffset + list.range.maxLayer > LayerObjectManager::maxLayer) {
            throw System::Exception::fromMessage("Edit::EditCommand::pasteObject", "invalid layer number.");
        }
    }
    return layerOffset;
}

} // namespace

void copyObject()
{
    EditService& edit = CommandScope::getEditService();
    const auto targets = getTargetObjects(*edit.getCurrentScene());
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::copyObject", "copy object num=%d", static_cast<int>(targets.size()));
    ObjectList& clipboard = edit.getClipboard();
    // A copy replaces whatever the clipboard held before.
    clipboard.clear();
    for (const auto& object : targets) {
        clipboard.copyObject(*object);
    }
}

void pasteObject(int layer, int frame)
{
    ObjectList& clipboard = CommandScope::getEditService().getClipboard();
    if (clipboard.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d",
                      static_cast<int>(clipboard.objects.size()));
    placeObjectList(clipboard, layer, frame, false);
}

void pasteObject()
{
    EditService& edit = CommandScope::getEditService();
    ObjectList& clipboard = edit.getClipboard();
    if (clipboard.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d",
                      static_cast<int>(clipboard.objects.size()));
    if (const auto position = edit.getHooks().getInputState().getPointerPosition()) {
        // A pointer left of or above the timeline is clamped to frame 0 and layer 0.
        placeObjectList(clipboard, std::max(position->first, 0), std::max(position->second, 0), false);
        return;
    }
    const Scene& scene = *edit.getCurrentScene();
    const ObjectListRange& range = clipboard.updateRange();
    const int cursor = scene.editState.cursorFrame;
    // A cursor outside the list's frames moves the list so its earliest start lands on the cursor;
    // a cursor inside keeps the frames. Example: for frames 100..200, a cursor at 50 gives offset
    // -50, and a cursor at 150 gives 0.
    const int frameOffset = cursor < range.minStart || cursor > range.maxEnd ? cursor - range.minStart : 0;
    const int layerOffset = findFreeLayerOffset(clipboard, scene, frameOffset, range.maxLayer - range.minLayer);
    pasteObjectList(clipboard, layerOffset, frameOffset, false);
}

void duplicateObject()
{
    EditService& edit = CommandScope::getEditService();
    const Scene& scene = *edit.getCurrentScene();
    const auto targets = getTargetObjects(scene);
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::duplicateObject", "duplicate object num=%d",
                      static_cast<int>(targets.size()));
    ObjectList list;
    for (const auto& object : targets) {
        list.copyObject(*object);
    }
    const ObjectListRange& range = list.updateRange();
    // Duplicates keep their frames and only change layers.
    const int layerOffset = findFreeLayerOffset(list, scene, 0, range.maxLayer - range.minLayer);
    pasteObjectList(list, layerOffset, 0, false);
}

void placeObjectList(ObjectList& list, int layer, int frame, bool focusFirst)
{
    const Scene& scene = *CommandScope::getEditService().getCurrentScene();
    const ObjectListRange& range = list.updateRange();
    // The list's top layer goes to `layer`. The frame offset is a long long so that adding span
    // ends cannot overflow.
    const int a = layer - range.minLayer;
    long long b = static_cast<long long>(frame) - range.minStart;
    for (size_t i = 0; i < range.spans.size();) {
        const auto& span = range.spans[i];
        const Object* last = findLastObjectStartingBefore(scene, a + span.layer, b + span.end);
        // If the last object starting before the span's end reaches into the span, the list moves
        // so the span begins one frame after that object. Every span is then checked again,
        // because spans already passed may now collide. Example: span 0..9 at b = 100 against an
        // object at 95..104 gives b = 105.
        if (last && last->end >= b + span.start) {
            b = static_cast<long long>(last->end) - span.start + 1;
            i = 0;
            continue;
        }
        ++i;
    }
    pasteObjectList(list, a, static_cast<int>(b), focusFirst);
}

void pasteObjectList(ObjectList& list, int layerOffset, int frameOffset, bool focusFirst)
{
    // The range is recomputed from the objects, so it does not depend on the list's stored range.
    const ObjectListRange range = getObjectListRange(list.objects);
    // Checked before the scope opens, so a bad position throws with nothing added or recorded.
    if (range.maxLayer + layerOffset > LayerObjectManager::maxLayer || range.minLayer + layerOffset < 0 ||
        static_cast<long long>(range.maxEnd) + frameOffset > LayerObjectManager::maxFrame ||
        static_cast<long long>(range.minStart) + frameOffset < 0) {
        throw System::Exception::fromMessage("Edit::EditCommand::pasteObjectList", "invalid paste position.");
    }
    CommandScope scope;
    scope.section.layersChanged = true;
    scope.section.contentChanged = true;
    scope.section.timeWindowRefresh = true;
    Scene& scene = scope.getScene();
    // Objects that shared one source group join one common group of this paste, not the source
    // group itself.
    GroupNumberMap groups;
    bool first = true;
    for (const auto& source : list.objects) {
        const auto object =
            scene.addObject(source->layer + layerOffset, source->start + frameOffset, source->end + frameOffset);
        object->clipping = source->clipping;
        object->camera = source->camera;
        object->points = source->points;
        source->copyEffectList(*object);
        scene.markChanged(*object, true);
        scope.undo.pushObjectCreate(object);
        if (source->group) {
            // The group undo record is pushed before the join, so it holds the state from before
            // the change.
            scope.undo.pushObjectGroup(object);
            Group::join(groups.getGroup(groups.getNumber(source->group.get())), *object);
        }
        // Only the first object of the list takes the focus.
        if (focusFirst && first) {
            scene.editState.focusObject = object;
            scope.section.focusChanged = true;
        }
        first = false;
    }
    list.range.spans.clear();
}

} // namespace Edit::EditCommand
