/*
 * Timeline commands that remove, split, cut, trim, separate and create objects. Each command takes
 * its targets (the selection, or else the focused object), opens a CommandScope, sets section
 * flags and edits through the Scene. Split-based commands make piece objects with splitInto and
 * push creation records only for the pieces they keep. They detach the source through the scope,
 * and move its group membership and the focus onto a kept piece. Cut and trim send the removed
 * parts to the clipboard, and cut can then close the gaps left behind.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "system/Log.h"

#include <algorithm>

// The commands that remove, split, cut, trim and create objects.
namespace Edit::EditCommand {

namespace {

int count(const std::vector<std::shared_ptr<Object>>& objects)
{
    return static_cast<int>(objects.size());
}

void setRemoveFlags(UpdateSection& section)
{
    section.layersChanged = true;
    section.contentChanged = true;
    section.timeWindowRefresh = true;
}

void setCutFlags(UpdateSection& section)
{
    setRemoveFlags(section);
    section.settingSectionCountReset = true;
}

void sendItemEvent(UpdateSection& section, Object& object, int type, decltype(Effect::ItemEvent::argument) argument)
{
    // Only an input effect at the front of the chain receives the event. An object with no
    // effects, or with another kind first, gets nothing.
    if (object.effects.empty() || object.effects.front()->kind != Effect::EffectBase::KindInput) {
        return;
    }
    const auto& effect = object.effects.front();
    effect->procItemEvent({type, &section, &object, effect, std::move(argument)});
}

struct Pieces {
    std::shared_ptr<Object> left;
    std::shared_ptr<Object> right;
};

// Two new objects on the object's layer holding its parts before and from the frame. They are
// placed but not yet recorded: the caller pushes what it keeps.
Pieces splitInto(CommandScope& scope, const Object& object, int frame)
{
    Scene& scene = scope.getScene();
    // Both pieces start as full-length objects on the source's layer; split then trims them.
    Pieces pieces{scene.addObject(object.layer, object.start, object.end),
                  scene.addObject(object.layer, object.start, object.end)};
    object.split(frame, *pieces.left, *pieces.right, &scene);
    for (Object* piece : {pieces.left.get(), pieces.right.get()}) {
        // The event's argument is the source object.
        sendItemEvent(scope.section, *piece, Effect::ItemEvent::ObjectSplit, const_cast<Object*>(&object));
    }
    return pieces;
}

enum class Piece { CutMiddle, KeepMiddle, CutTail, CutHead };

// Splits the target at d (and e), keeps some pieces on the timeline and copies the others to the
// clipboard; the pieces not kept were never recorded, so undo only sees the kept ones.
void cutPieces(CommandScope& scope, const std::shared_ptr<Object>& object, Piece kind, int d, int e)
{
    Scene& scene = scope.getScene();
    ObjectList& clipboard = scope.edit.getClipboard();
    std::vector<std::shared_ptr<Object>> kept;
    std::vector<std::shared_ptr<Object>> removed;
    std::vector<std::shared_ptr<Object>> all;
    // The first split at d gives left [start, d - 1] and right [d, end].
    Pieces first = splitInto(scope, *object, d);
    all = {first.left, first.right};
    std::shared_ptr<Object> focusPiece;
    switch (kind) {
    case Piece::CutMiddle:
    case Piece::KeepMiddle: {
        // Splitting the right piece at e gives [d, e - 1] and [e, end]. CutMiddle keeps the outer
        // pieces, and KeepMiddle keeps only the middle.
        Pieces second = splitInto(scope, *first.right, e);
        // The split object is not on the timeline of its own pieces: take it off at once.
        scene.detachObject(*first.right);
        all.push_back(second.left);
        all.push_back(second.right);
        if (kind == Piece::CutMiddle) {
            kept = {first.left, second.right};
            removed = {second.left};
            focusPiece = second.right;
        } else {
            kept = {second.left};
            removed = {first.left, second.right};
            focusPiece = second.left;
        }
        break;
    }
    case Piece::CutTail:
        kept = {first.left};
        removed = {first.right};
        focusPiece = first.left;
        break;
    case Piece::CutHead:
        kept = {first.right};
        removed = {first.left};
        focusPiece = first.right;
        break;
    }
    // Only the kept pieces get creation records, so undo never sees the pieces that are thrown
    // away.
    for (const auto& piece : kept) {
        scope.undo.pushObjectCreate(piece);
    }
    for (const auto& piece : removed) {
        clipboard.copyObject(*piece);
    }
    // The source is detached through the scope, which records it. The unkept pieces below are
    // detached directly, without a record.
    scope.detach(object);
    // The kept pieces join the source's group, each after its group state has been recorded.
    if (object->group) {
        for (const auto& piece : kept) {
            scope.undo.pushObjectGroup(piece);
            Group::join(object->group, *piece);
        }
    }
    for (const auto& piece : all) {
        if (std::find(kept.begin(), kept.end(), piece) == kept.end()) {
            scene.detachObject(*piece);
        }
    }
    auto& focus = scene.editState.focusObject;
    // If the focus was on the source, it moves to a kept piece.
    if (focus == object) {
        focus = focusPiece;
        scope.section.focusChanged = true;
    }
}

bool hasFrameRange(const Scene& scene)
{
    // A negative endpoint means that no frame range is set.
    return scene.editState.rangeStart >= 0 && scene.editState.rangeEnd >= 0;
}

void closeRemovedObjectGaps(CommandScope& scope, const std::vector<std::shared_ptr<Object>>& removed)
{
    CommandScope::LayerSpans spans;
    for (const auto& object : removed) {
        // Spans are grouped by layer, one span for each removed object's frames.
        spans[object->layer].emplace_back(object->start, object->end);
    }
    scope.closeGapSpans(std::move(spans));
}

void cutRange(bool closeGap, const std::vector<std::shared_ptr<Object>>& targets)
{
    CommandScope scope;
    ObjectList& clipboard = scope.edit.getClipboard();
    clipboard.clear();
    setCutFlags(scope.section);
    Scene& scene = scope.getScene();
    // The range is inclusive and e is one past its end. Example: rangeStart 20 and rangeEnd 10
    // give d = 10 and e = 21.
    const int d = std::min(scene.editState.rangeStart, scene.editState.rangeEnd);
    const int e = std::max(scene.editState.rangeStart, scene.editState.rangeEnd) + 1;
    for (const auto& object : targets) {
        // a means the object straddles d, and b means it straddles e. With d = 10 and e = 21:
        // 5..30 keeps 5..9 and 21..30; 15..30 keeps 21..30; 5..15 keeps 5..9; 12..18 goes to the
        // clipboard whole. Objects outside the range are left alone.
        const bool a = object->start < d && d <= object->end;
        const bool b = object->start < e && e <= object->end;
        if (a && b) {
            cutPieces(scope, object, Piece::CutMiddle, d, e);
        } else if (a) {
            cutPieces(scope, object, Piece::CutTail, d, d);
        } else if (b) {
            cutPieces(scope, object, Piece::CutHead, e, e);
        } else if (object->start >= d && object->end < e) {
            clipboard.copyObject(*object);
            scope.detach(object);
        }
    }
    scope.clearSelection();
    if (closeGap) {
        // The gaps are closed from the frames of the parts now on the clipboard.
        closeRemovedObjectGaps(scope, clipboard.objects);
        auto& state = scene.editState;
        const int c = state.cursorFrame;
        // A cursor past e moves back by the range length, and one inside the range moves to d.
        // Example: d = 10, e = 21: cursor 30 becomes 19 and cursor 15 becomes 10.
        // updateLayerObjects runs first so that getLastFrame reflects the closed gaps.
        if (d < c) {
            scene.updateLayerObjects();
            const int moved = c > e ? c - (e - d) : d;
            state.cursorFrame = std::clamp(moved, 0, scene.getLastFrame());
            scope.section.cursorChanged = true;
        }
        scope.clearFrameRange();
    }
}

} // namespace

std::vector<std::shared_ptr<Object>> getTargetObjects(const Scene& scene)
{
    const auto& state = scene.editState;
    // The selection comes first. The focused object is used only if it is still in a layer.
    if (!state.selection.objects.empty()) {
        return state.selection.objects;
    }
    if (state.focusObject && state.focusObject->layer >= 0) {
        return {state.focusObject};
    }
    return {};
}

void deleteObject()
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::deleteObject", "delete object num=%d", count(targets));
    CommandScope scope;
    setRemoveFlags(scope.section);
    for (const auto& object : targets) {
        scope.detach(object);
    }
    scope.clearSelection();
}

void splitObject(int frame)
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::splitObject", "split object num=%d frame=%d", count(targets), frame);
    CommandScope scope;
    setRemoveFlags(scope.section);
    GroupNumberMap leftGroups;
    GroupNumberMap rightGroups;
    auto& focus = scope.getScene().editState.focusObject;
    for (const auto& object : targets) {
        // Targets are split only when the frame lies in (start, end]; the others are skipped.
        if (!(object->start < frame && frame <= object->end)) {
            continue;
        }
        const Pieces pieces = splitInto(scope, *object, frame);
        scope.undo.pushObjectCreate(pieces.left);
        scope.undo.pushObjectCreate(pieces.right);
        if (object->group) {
            scope.undo.pushObjectGroup(pieces.left);
            // Left pieces of sources that share a group join one group from leftGroups, and right
            // pieces join one from rightGroups. So the two sides never share a group.
            Group::join(leftGroups.getGroup(leftGroups.getNumber(object->group.get())), *pieces.left);
            scope.undo.pushObjectGroup(pieces.right);
            Group::join(rightGroups.getGroup(rightGroups.getNumber(object->group.get())), *pieces.right);
        }
        scope.detach(object);
        if (focus == object) {
            // If the focus was on the source, it moves to the right piece.
            focus = pieces.right;
            scope.section.focusChanged = true;
        }
    }
}

void cutObject(bool closeGap)
{
    EditService& edit = CommandScope::getEditService();
    const Scene& current = *edit.getCurrentScene();
    const auto targets = getTargetObjects(current);
    if (targets.empty()) {
        return;
    }
    // With a frame range set, the cut acts on the range only and returns early.
    if (hasFrameRange(current)) {
        System::Log::info("Edit::EditCommand::cutObject", "cut range object num=%d", count(targets));
        cutRange(closeGap, targets);
        return;
    }
    System::Log::info("Edit::EditCommand::cutObject", "cut object num=%d", count(targets));
    // The whole targets are first copied to the clipboard. Those clipboard objects later give the
    // spans for closing the gaps.
    copyObject();
    CommandScope scope;
    setCutFlags(scope.section);
    for (const auto& object : targets) {
        scope.detach(object);
    }
    if (closeGap) {
        closeRemovedObjectGaps(scope, edit.getClipboard().objects);
    }
    scope.clearSelection();
}

void trimObject()
{
    EditService& edit = CommandScope::getEditService();
    const Scene& current = *edit.getCurrentScene();
    if (!hasFrameRange(current)) {
        return;
    }
    const auto targets = getTargetObjects(current);
    if (targets.empty()) {
        return;
    }
    System::Log::info("Edit::EditCommand::trimObject", "clip object num=%d", count(targets));
    CommandScope scope;
    edit.getClipboard().clear();
    setCutFlags(scope.section);
    Scene& scene = scope.getScene();
    const int d = std::min(scene.editState.rangeStart, scene.editState.rangeEnd);
    // g is one past the inclusive end of the range.
    const int g = std::max(scene.editState.rangeStart, scene.editState.rangeEnd) + 1;
    struct Remembered {
        int layer;
        int start;
        int end;
    };
    std::vector<Remembered> remembered;
    for (const auto& object : targets) {
        // Trimming keeps only the part inside the range. An object straddling both ends keeps its
        // middle. One straddling only d keeps [d, end], and one straddling only g keeps [start, g
        // - 1]. Objects wholly inside or outside the range are untouched.
        const bool a = object->start < d && d <= object->end;
        const bool b = object->start < g && g <= object->end;
        if (a && b) {
            // The original span is remembered only where the kept piece now starts later than the
            // source did.
            remembered.push_back({object->layer, object->start, object->end});
            cutPieces(scope, object, Piece::KeepMiddle, d, g);
        } else if (a) {
            remembered.push_back({object->layer, object->start, object->end});
            cutPieces(scope, object, Piece::CutHead, d, d);
        } else if (b) {
            cutPieces(scope, object, Piece::CutTail, g, g);
        }
    }
    scope.clearSelection();
    // The layers are sorted before getNearestObject searches them.
    scene.updateLayerObjects();
    for (const auto& entry : remembered) {
        const auto& object = scene.getLayer(entry.layer).getNearestObject(entry.start, entry.end);
        if (object) {
            // Moves the piece found for the original span back to the source's start. Example:
            // 5..30 trimmed to 10..20 becomes 5..15.
            scope.shift(object, entry.start - object->start);
        }
    }
    scope.clearFrameRange();
}

bool canSeparateAudioObject()
{
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    // Needs exactly one target whose first two effects are both video-and-audio, whose first
    // effect is an input effect, and whose getTrackNum(0) is nonzero.
    if (targets.size() != 1) {
        return false;
    }
    const auto& effects = targets.front()->effects;
    return effects.size() >= 2 && effects[0]->kind == Effect::EffectBase::KindInput &&
           effects[0]->media == Effect::EffectBase::MediaVideoAudio &&
           effects[1]->media == Effect::EffectBase::MediaVideoAudio && effects[0]->getTrackNum(0) != 0;
}

void separateAudioObject()
{
    if (!canSeparateAudioObject()) {
        return;
    }
    const auto target = getTargetObjects(*CommandScope::getEditService().getCurrentScene()).front();
    System::Log::info("Edit::EditCommand::separateAudioObject", "separate audio layer=%d", target->layer);
    CommandScope scope;
    scope.section.target = target;
    scope.section.layersChanged = true;
    scope.section.settingPanelsRebuild = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.textWindowRefresh = true;
    scope.section.contentChanged = true;
    Scene& scene = scope.getScene();
    // At least one copy is made, even when getTrackNum(1) returns 0 or less.
    const int tracks = std::max(target->effects.front()->getTrackNum(1), 1);
    int layer = target->layer;
    for (int track = 0; track < tracks; ++track) {
        // Steps down from the target's layer to the first layer with no object near the target's
        // span, stopping at maxLayer. Each copy then fills its layer, so the next track looks
        // further down.
        while (layer < LayerObjectManager::maxLayer &&
               scene.getLayer(layer).getNearestObject(target->start, target->end)) {
            ++layer;
        }
        const auto copy = scene.addObject(layer, target->start, target->end);
        copy->clipping = target->clipping;
        copy->camera = target->camera;
        copy->points = target->points;
        target->copyEffectList(*copy);
        if (tracks > 1) {
            // With several tracks, each copy learns its track index through the event.
            sendItemEvent(scope.section, *copy, Effect::ItemEvent::AudioSeparated, track);
        }
        // Creation and effect records are pushed before addEffectByName and fixEffectList change
        // the copy's chain.
        scope.undo.pushObjectCreate(copy);
        scope.undo.pushObjectEffect(copy);
        copy->addEffectByName(L"音声再生");
        copy->fixEffectList();
    }
    // The target's chain is recorded before it is changed in the same way.
    scope.undo.pushObjectEffect(target);
    target->addEffectByName(L"標準描画");
    target->fixEffectList();
}

void createObject(const std::wstring& effectName, int layer, int frame, const CreateCallback& callback)
{
    System::Log::infoW("Edit::EditCommand::createObject", L"create object [%s] layer=%d frame=%d", effectName.c_str(),
                       layer, frame);
    CommandScope scope;
    setRemoveFlags(scope.section);
    Scene& scene = scope.getScene();
    scene.ensureLayer(layer);
    // The default length is 800000 / zoom, with zoom at least 1 so there is no division by zero.
    // Example: zoom 1000 gives end = start + 800.
    const int zoom = std::max(scene.editState.zoom.value, 1);
    // long long, so the moves and the added length cannot overflow int.
    long long start = std::clamp(frame, 0, LayerObjectManager::maxFrame);
    long long end = start + 800000 / zoom;
    const LayerObjectList& list = scene.getLayer(layer);
    // Walks from the index lowerBoundEndFrame gives. An object that does not start after start
    // pushes the new object past its end and keeps its length; the first object starting later
    // caps end just before it. Example: start 100, end 900, an object at 90..150 gives 151..951,
    // and a next object at 400 gives an end of 399.
    for (size_t i = list.lowerBoundEndFrame(static_cast<int>(start)); i < list.objects.size(); ++i) {
        const Object& other = *list.objects[i];
        if (other.start > start) {
            end = std::min<long long>(end, other.start - 1);
            break;
        }
        const long long move = other.end - start + 1;
        start += move;
        end += move;
    }
    end = std::min<long long>(end, LayerObjectManager::maxFrame);
    // No room is left before maxFrame, so nothing is created.
    if (start > end) {
        return;
    }
    const auto object = scene.createObject(effectName, layer, static_cast<int>(start), static_cast<int>(end));
    if (callback) {
        // The callback can change the new object before its creation record is pushed.
        callback(object, scope.section);
    }
    scope.undo.pushObjectCreate(object);
    auto& focus = scene.editState.focusObject;
    focus = object;
    scope.section.focusChanged = true;
}

} // namespace Edit::EditCommand
