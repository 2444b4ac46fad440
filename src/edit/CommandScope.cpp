/*
 * Bundles what every edit command needs. The constructor finds the edit and undo services, opens
 * an update section and begins its undo group; a missing service throws before anything changes.
 * The helpers push an undo record before they change an object and set the section flag for
 * changed layers.
 */
#include "edit/CommandScope.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "event/EventService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <algorithm>

namespace Edit {

// The members are built in their declared order, so `edit` is bound before createUpdateSection is
// called on it.
CommandScope::CommandScope() : edit(getEditService()), undo(getUndoService()), section(edit.createUpdateSection())
{
    section.beginUndo();
}

EditService& CommandScope::getEditService()
{
    auto* edit = System::Singleton<EditService>::find();
    if (!edit) {
        throw System::Exception::fromMessage("Edit::EditCommand", "edit service not created.");
    }
    return *edit;
}

UndoConnection& CommandScope::getUndoService()
{
    UndoConnection& undo = getEditService().getHooks().getUndo();
    if (!undo.recordsHistory()) {
        throw System::Exception::fromMessage("Edit::EditCommand", "undo service not created.");
    }
    return undo;
}

void CommandScope::detach(const std::shared_ptr<Object>& object)
{
    // Recorded before the detach, while the object still sits on its layer.
    undo.pushObjectDelete(object);
    getScene().detachObject(*object);
    section.layersChanged = true;
}

void CommandScope::shift(const std::shared_ptr<Object>& object, int delta)
{
    // Recorded before the frames move, so undo restores the old start and end.
    undo.pushObjectUpdate(object);
    object->start += delta;
    object->end += delta;
    getScene().markChanged(*object, true);
    section.layersChanged = true;
}

void CommandScope::clearSelection()
{
    auto& selection = getScene().editState.selection;
    if (!selection.objects.empty()) {
        selection.clear();
    }
}

void CommandScope::clearFrameRange()
{
    auto& state = getScene().editState;
    state.rangeStart = -1;
    state.rangeEnd = -1;
    edit.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(-1, -1);
}

void CommandScope::closeGapSpans(LayerSpans spans)
{
    Scene& scene = getScene();
    // Brings the per-layer lists up to date before the bound searches below.
    scene.updateLayerObjects();
    for (auto& [layer, list] : spans) {
        if (list.empty()) {
            continue;
        }
        std::sort(list.begin(), list.end());
        // Two targets can report the same gap; it closes once.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        const auto length = [](const std::pair<int, int>& span) { return span.second - span.first + 1; };
        // Example: spans (10,19) and (30,34). Walked objects ending at or before 34 move by -10;
        // an object ending at 40 also passes the second span and moves by -15.
        int delta = -length(list.front());
        size_t next = 1;
        const LayerObjectList& objects = scene.getLayer(layer);
        // Copied: shifting marks the list for sorting, which must not disturb this walk.
        const std::vector<std::shared_ptr<Object>> walk(
            objects.objects.begin() + static_cast<std::ptrdiff_t>(objects.lowerBoundEndFrame(list.front().second)),
            objects.objects.end());
        for (const auto& object : walk) {
            // Each span that ends before the object's end adds its length to the shift; spans are
            // sorted, so `next` only moves forward.
            while (next < list.size() && list[next].second < object->end) {
                delta -= length(list[next]);
                ++next;
            }
            shift(object, delta);
        }
    }
}

} // namespace Edit
