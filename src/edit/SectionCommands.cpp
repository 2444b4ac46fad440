/*
 * Editing commands on objects' middle points, gaps, lengths, groups and effect states, plus cursor
 * jumps between sections. Each changing command opens a CommandScope and sets the update flags its
 * change needs. It pushes an undo record for each object or effect before touching it, and makes
 * the change through that scope's scene. Commands that ask for a number go through askFrames,
 * which bounds the value both ways. The jump commands only move the cursor through the scene focus
 * and open no scope.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "system/Log.h"

#include <algorithm>
#include <optional>

// Middle points, gaps, lengths, groups, effect states and cursor jumps.
namespace Edit::EditCommand {

namespace {

// Upper bound for any frame count shown in or read back from a frame dialog.
constexpr int maxDialogFrames = 2000000000;

void setSectionFlags(UpdateSection& section)
{
    // Middle-point edits rebuild the setting panels and refresh the time, color and text windows.
    section.settingPanelsRebuild = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
    section.contentChanged = true;
}

void setLengthFlags(UpdateSection& section)
{
    // Length and position edits mark the layers changed and reset the setting section count.
    section.layersChanged = true;
    section.settingSectionCountReset = true;
    section.contentChanged = true;
    section.timeWindowRefresh = true;
}

// The entered frames, or nothing when the dialog is missing or cancelled.
std::optional<int> askFrames(const wchar_t* title, int initial)
{
    // Clamped before the dialog and again after it, so a returned value always lies in [0,
    // maxDialogFrames].
    int frames = std::clamp(initial, 0, maxDialogFrames);
    if (!CommandScope::getEditService().getHooks().getDialogs().showFrameLengthDialog(title, frames)) {
        return std::nullopt;
    }
    return std::clamp(frames, 0, maxDialogFrames);
}

void addSectionAt(CommandScope& scope, const std::shared_ptr<Object>& object, int frame)
{
    // The undo record is pushed before the object changes.
    scope.undo.pushObjectSection(object);
    // The values at the split frame are computed before the new point exists, then given to
    // addSection.
    const auto values = object->splitSectionValues(&scope.getScene(), frame, false);
    object->addSection(frame, &values);
}

const std::shared_ptr<Object>& currentFocus()
{
    // A reference into the edit state; the jump commands take a copy before moving the cursor.
    return CommandScope::getEditService().getCurrentScene()->editState.focusObject;
}

} // namespace

void createSection(const std::shared_ptr<Object>& object, int frame)
{
    System::Log::info("Edit::EditCommand::createSection", "create section layer=%d frame=%d", object->layer, frame);
    CommandScope scope;
    setSectionFlags(scope.section);
    scope.section.target = object;
    addSectionAt(scope, object, frame);
}

void createSection(int frame)
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::createSection", "create section frame=%d num=%d", frame,
                      static_cast<int>(targets.size()));
    CommandScope scope;
    setSectionFlags(scope.section);
    for (const auto& object : targets) {
        // Only targets that span the frame and have a section there get a point; all of them share
        // one scope.
        if (object->contains(frame) && object->isInsideSection(frame)) {
            addSectionAt(scope, object, frame);
        }
    }
}

void deleteSection(const std::shared_ptr<Object>& object, int k)
{
    System::Log::info("Edit::EditCommand::deleteSection", "delete section layer=%d frame=%d section=%d", object->layer,
                      object->start, k);
    CommandScope scope;
    setSectionFlags(scope.section);
    scope.section.target = object;
    scope.undo.pushObjectSection(object);
    object->deleteSection(k);
}

void deleteSection(int frame)
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::deleteSection", "delete section frame=%d num=%d", frame,
                      static_cast<int>(targets.size()));
    CommandScope scope;
    setSectionFlags(scope.section);
    for (const auto& object : targets) {
        const int k = object->getSectionIndex(frame);
        // A point is deleted only when point k-1 falls exactly on the frame: start 100, points
        // {20, 50} and frame 150 match only k = 2.
        if (k > 0 && k <= static_cast<int>(object->points.size()) && object->start + object->points[k - 1] == frame) {
            scope.undo.pushObjectSection(object);
            object->deleteSection(k);
        }
    }
}

bool canAddSectionAt(const Object& object, int frame)
{
    return object.contains(frame) && object.isInsideSection(frame);
}

bool canDeleteSectionAt(const Object& object, int frame)
{
    // Only a middle point can go: at the object's own start deleteSection has nothing to remove.
    if (!object.contains(frame) || frame == object.start) {
        return false;
    }
    const int index = object.getSectionIndex(frame);
    if (object.getSectionStart(index) != frame) {
        return false;
    }
    // Also refuses when every section from this point on is shorter than two frames.
    for (int i = index; i < object.getSectionCount(); ++i) {
        if (object.getSectionLength(i) >= 2) {
            return true;
        }
    }
    return false;
}

void removeObjectLeftGap()
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::removeObjectLeftGap", "remove left gap num=%d",
                      static_cast<int>(targets.size()));
    CommandScope scope;
    setLengthFlags(scope.section);
    Scene& scene = scope.getScene();
    // Refreshes the layer lists before lowerBoundEndFrame searches them.
    scene.updateLayerObjects();
    CommandScope::LayerSpans gaps;
    for (const auto& object : targets) {
        const LayerObjectList& list = scene.getLayer(object->layer);
        const size_t index = list.lowerBoundEndFrame(object->start);
        if (index >= list.objects.size()) {
            continue;
        }
        const int start = list.objects[index]->start;
        // The gap runs from the previous object's end + 1, or from frame 0 when there is none, to
        // just before the found object: a previous end of 49 and a start of 60 give 50..59.
        const int gapStart = index == 0 ? 0 : list.objects[index - 1]->end + 1;
        if (gapStart < start) {
            gaps[object->layer].emplace_back(gapStart, start - 1);
        }
    }
    // The selection is cleared before the gaps close.
    scope.clearSelection();
    scope.closeGapSpans(std::move(gaps));
}

void insertNullFrame(int frame)
{
    const Scene& current = *CommandScope::getEditService().getCurrentScene();
    const auto entered = askFrames(L"空のフレームを挿入", 0);
    // A cancel, zero or a negative count inserts nothing.
    if (!entered || *entered <= 0) {
        return;
    }
    // Every moved object moves by the same length; it shrinks so that none passes the last frame.
    int length = *entered;
    for (int layer = 0; layer <= current.getLastLayer(); ++layer) {
        const auto& objects = current.getLayer(layer).objects;
        if (!objects.empty() && objects.back()->start >= frame) {
            // Example: if a moved layer's last object ends 10 frames before maxFrame, 30 entered
            // frames become 10.
            length = std::min(length, LayerObjectManager::maxFrame - objects.back()->end);
        }
    }
    if (length <= 0) {
        return;
    }
    System::Log::info("Edit::EditCommand::insertNullFrame", "insert null frame length=%d", length);
    CommandScope scope;
    setLengthFlags(scope.section);
    Scene& scene = scope.getScene();
    for (int layer = 0; layer <= scene.getLastLayer(); ++layer) {
        const auto& list = scene.getLayer(layer);
        // Iterates a copy of the tail from lowerBoundEndFrame(frame), so the loop does not depend
        // on changes shift makes to the list. Objects in that tail that start before the frame are
        // not moved.
        const std::vector<std::shared_ptr<Object>> objects(
            list.objects.begin() + static_cast<std::ptrdiff_t>(list.lowerBoundEndFrame(frame)), list.objects.end());
        for (const auto& object : objects) {
            if (object->start >= frame) {
                scope.shift(object, length);
            }
        }
    }
}

void changeObjectLength()
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    const Object& first = *targets.front();
    // The dialog starts at the first target's length, end - start + 1. Every target then gets the
    // entered length, at least 1.
    const auto entered = askFrames(L"オブジェクトの長さを変更", first.end - first.start + 1);
    if (!entered) {
        return;
    }
    const int length = std::max(*entered, 1);
    System::Log::info("Edit::EditCommand::changeObjectLength", "change object length num=%d length=%d",
                      static_cast<int>(targets.size()), length);
    CommandScope scope;
    setLengthFlags(scope.section);
    for (const auto& object : targets) {
        scope.undo.pushObjectUpdate(object);
        scope.getScene().scaleObjectLength(*object, length);
    }
}

void changeSectionLength(const std::shared_ptr<Object>& object, int section)
{
    if (section >= object->getSectionCount()) {
        return;
    }
    // Section -1 starts the dialog at 0. A middle section ends at its next point and the last one
    // at the object's end. Example: start 100 with points {20} makes section 0 end at 120.
    const int a = section < 0 ? object->start : object->getSectionStart(section);
    const int b = section < 0                                         ? object->start
                  : section < static_cast<int>(object->points.size()) ? object->start + object->points[section]
                                                                      : object->end;
    const auto entered = askFrames(L"区間の長さを変更", b - a);
    if (!entered) {
        return;
    }
    // An entered 0 becomes 1.
    const int length = std::max(*entered, 1);
    System::Log::info("Edit::EditCommand::changeSectionLength", "change section length section=%d length=%d", section,
                      length);
    CommandScope scope;
    setLengthFlags(scope.section);
    scope.undo.pushObjectUpdate(object);
    scope.getScene().setSectionLength(*object, section, length);
}

void setGroup()
{
    // Copies the selection vector; fewer than two objects make no group.
    const auto selected = CommandScope::getEditService().getCurrentScene()->editState.selection.objects;
    if (selected.size() < 2) {
        return;
    }
    System::Log::info("Edit::EditCommand::setGroup", "set group object num=%d", static_cast<int>(selected.size()));
    CommandScope scope;
    // One new group for all the selected objects; each object's group is recorded for undo before
    // it joins.
    const auto group = std::make_shared<Group>();
    for (const auto& object : selected) {
        scope.undo.pushObjectGroup(object);
        Group::join(group, *object);
    }
}

void clearGroup()
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    System::Log::info("Edit::EditCommand::clearGroup", "clear group object");
    CommandScope scope;
    for (const auto& object : targets) {
        scope.undo.pushObjectGroup(object);
        // Each object leaves its group after its undo push.
        object->resetGroup();
    }
}

void setEnableObject(const std::vector<std::shared_ptr<Object>>& objects, bool enable)
{
    if (objects.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::setEnableObject", "set enable effect num=%d enable=%d",
                      static_cast<int>(objects.size()), enable ? 1 : 0);
    CommandScope scope;
    scope.section.effectStatesChanged = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.contentChanged = true;
    for (const auto& object : objects) {
        if (object->effects.empty()) {
            continue;
        }
        // When the first effect is a filter, every effect in the chain is switched; otherwise only
        // the first one is. Example: a chain of three effects that starts with a non-filter
        // changes one effect.
        const bool filterObject = object->effects.front()->kind == Effect::EffectBase::KindFilter;
        const size_t count = filterObject ? object->effects.size() : 1;
        for (size_t i = 0; i < count; ++i) {
            scope.undo.pushEffectUpdate(object->effects[i]);
            object->effects[i]->disabled = !enable;
        }
    }
}

void setLockObject(const std::vector<std::shared_ptr<Object>>& objects, bool lock)
{
    if (objects.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::setLockObject", "set lock effect num=%d lock=%d",
                      static_cast<int>(objects.size()), lock ? 1 : 0);
    CommandScope scope;
    scope.section.effectStatesChanged = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.contentChanged = true;
    for (const auto& object : objects) {
        // Locking covers every effect of each object, unlike enabling.
        for (const auto& effect : object->effects) {
            scope.undo.pushEffectUpdate(effect);
            effect->locked = lock;
        }
    }
}

namespace {

std::vector<std::shared_ptr<Object>> clickedObjects(const std::shared_ptr<Object>& object, ClickReach reach)
{
    // withTargets widens the click to all targets only when the clicked object is one of them.
    if (reach == ClickReach::withTargets) {
        auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
        if (std::find(targets.begin(), targets.end(), object) != targets.end()) {
            return targets;
        }
    }
    return {object};
}

} // namespace

void setEnableClickedObject(const std::shared_ptr<Object>& object, bool enable, ClickReach reach)
{
    setEnableObject(clickedObjects(object, reach), enable);
}

void setLockClickedObject(const std::shared_ptr<Object>& object, bool lock, ClickReach reach)
{
    setLockObject(clickedObjects(object, reach), lock);
}

void jumpToTime()
{
    EditService& edit = CommandScope::getEditService();
    // The dialog starts at the cursor, and setCursorFrame clamps the entered frame to the scene.
    if (const auto frame = askFrames(L"指定時間に移動", edit.getCurrentScene()->editState.cursorFrame)) {
        edit.getFocus().setCursorFrame(*frame);
    }
}

void jumpToNextSection()
{
    // A copy keeps the object alive while the cursor moves and the listeners run.
    const auto focus = currentFocus();
    if (!focus) {
        return;
    }
    EditService& edit = CommandScope::getEditService();
    const int cursor = edit.getCurrentScene()->editState.cursorFrame;
    // Before the object, the jump goes to its start.
    if (cursor < focus->start) {
        edit.getFocus().setCursorFrame(focus->start);
        return;
    }
    const int index = focus->getSectionIndex(cursor);
    // Goes to the next middle point, else to the end; already at the end, nothing happens.
    if (index < static_cast<int>(focus->points.size())) {
        edit.getFocus().setCursorFrame(focus->start + focus->points[index]);
    } else if (cursor != focus->end) {
        edit.getFocus().setCursorFrame(focus->end);
    }
}

void jumpToPreviousSection()
{
    const auto focus = currentFocus();
    if (!focus) {
        return;
    }
    EditService& edit = CommandScope::getEditService();
    const int cursor = edit.getCurrentScene()->editState.cursorFrame;
    // Past the object, the jump goes to its end.
    if (cursor > focus->end) {
        edit.getFocus().setCursorFrame(focus->end);
        return;
    }
    const int index = focus->getSectionIndex(cursor);
    const int boundary = focus->getSectionStart(index);
    // Inside a section the jump goes to that section's start. Already on a boundary, it goes to
    // the previous section's start, unless the cursor is at the object's start.
    if (boundary < cursor) {
        edit.getFocus().setCursorFrame(boundary);
    } else if (cursor > focus->start) {
        edit.getFocus().setCursorFrame(focus->getSectionStart(index - 1));
    }
}

} // namespace Edit::EditCommand
