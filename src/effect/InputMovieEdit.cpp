/*
 * Keeps a movie input's object length and its play range in step. fitObjectLength sets the object
 * to the frames the range takes at the current speed, after a file is set or reloaded or an end is
 * dragged; adjustPlayRange moves the range when the object's ends are dragged or it is split. Both
 * act only when there are no middle points, isDefaultPosition and isConstantSpeed hold, looping is
 * off and media info is available.
 */
#include "effect/InputMovieEffect.h"

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementBase.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// Speeds at or below this (as a factor) leave the length alone: just under 0.1.
constexpr double minimumSpeed = 0.09999989718198776;
constexpr const wchar_t* unsupportedFile = L"このファイルには対応していません";

bool isFixedPosition(const EffectItemNumber& item)
{
    return item.movement && item.movement->name == L"移動無し";
}

// Frames that `seconds` of source take at the speed factor, at least 1.
int framesFor(const Edit::Scene& scene, double seconds, double speed)
{
    // Example: 10 seconds at speed 2.0, videoRate 30 and videoScale 1 give 10 / 2 * 30 = 150
    // frames; speed 0.5 gives 600. A negative speed counts as its absolute value, and a videoScale
    // below 1 is read as 1.
    const double frames = std::fabs(seconds / speed) * scene.videoRate / std::max(scene.videoScale, 1);
    // Rounded, then held between 1 and the largest int, so a very short or very long source still
    // gives a valid length.
    return static_cast<int>(std::clamp(std::llround(frames), 1LL, 0x7fffffffLL));
}

} // namespace

bool InputMovieEffect::canFitLength()
{
    // updateMediaInfo comes last, so the file is read only when the other conditions already pass.
    return isDefaultPosition() && isConstantSpeed() && !(loopItem && loopItem->value) && updateMediaInfo();
}

void InputMovieEffect::setObjectLength(const ItemEvent& event, int frames, bool fromEnd, bool pushUndo)
{
    Edit::UpdateSection& scope = *event.scope;
    Edit::Scene& scene = scope.getScene();
    // The live object is looked up again on its layer at its start frame; if none is found,
    // nothing changes.
    const std::shared_ptr<Edit::Object>& object =
        scene.getLayer(event.object->layer).getNearestObject(event.object->start, event.object->start);
    if (!object) {
        return;
    }
    // A FileGiven event changes only the length: no undo entry is pushed, and the scope's flags
    // and target stay as they are.
    if (event.type != ItemEvent::FileGiven) {
        if (pushUndo) {
            scope.getService().getUndo().pushObjectUpdate(object);
        }
        scope.timelineChanged = true;
        scope.effectStatesChanged = true;
        scope.contentChanged = true;
        scope.target = object;
    }
    scene.setObjectLength(*object, frames, fromEnd);
}

bool InputMovieEffect::fitObjectLength(const ItemEvent& event, bool newFile)
{
    if (event.scope == nullptr || event.object == nullptr || !event.object->points.empty() || !canFitLength()) {
        return false;
    }
    const double duration = getMediaInfo().duration;
    const std::array<double, 2> range = getPlayRange();
    double from = isFixedPosition(*positionItem) ? positionItem->getKeyValue(0) : range[0];
    double to = range[1];
    // A new file restarts the range: key 0 goes to 0 and, with a play range, key 1 goes to the
    // file's whole duration.
    if (newFile) {
        positionItem->setValue(0.0, 0);
        if (isPlayRange()) {
            positionItem->setValue(duration, 1);
        }
        from = 0.0;
        to = duration;
    }
    const double speed = speedAt(0) / 100.0;
    // Speeds of about 0.1 or less, in either direction, are skipped.
    if (std::fabs(speed) <= minimumSpeed) {
        return false;
    }
    const int frames = framesFor(event.scope->getScene(), to - from, speed);
    // Except for a new file, only a shortening is applied; a length at or above the object's
    // current span returns false.
    if (!newFile && frames >= event.object->end - event.object->start + 1) {
        return false;
    }
    const bool dragged = event.type == ItemEvent::TimelineDragA || event.type == ItemEvent::TimelineDragB;
    // Dragging the start (TimelineDragA) sets the length from the end side, and a drag pushes no
    // undo entry here.
    setObjectLength(event, frames, event.type == ItemEvent::TimelineDragA, !dragged);
    return true;
}

bool InputMovieEffect::fitLengthToSpeed(const ItemEvent& event)
{
    if (event.scope == nullptr || event.object == nullptr || !event.object->points.empty() || !canFitLength()) {
        return false;
    }
    const std::array<double, 2> range = getPlayRange();
    const double speed = speedAt(0) / 100.0;
    if (std::fabs(speed) <= minimumSpeed) {
        return false;
    }
    setObjectLength(event, framesFor(event.scope->getScene(), range[1] - range[0], speed), false, true);
    return true;
}

bool InputMovieEffect::adjustPlayRange(const ItemEvent& event)
{
    if (event.scope == nullptr || event.object == nullptr || !isDefaultPosition() || !isConstantSpeed() ||
        (loopItem && loopItem->value) || !updateMediaInfo()) {
        return false;
    }
    const bool endDragged = event.type == ItemEvent::TimelineDragA || event.type == ItemEvent::TimelineDragB;
    // With fixedMovieTimeRange set and a play range, dragging an end keeps the range as it is.
    if (isPlayRange() && event.scope->getService().settings.fixedMovieTimeRange != 0 && endDragged) {
        return false;
    }
    // The object as it was before the change.
    Edit::Object old;
    old.start = event.object->start;
    old.end = event.object->end;
    old.points = event.object->points;
    // For a split, the argument is the object before the split; for a drag, the int is the old
    // start (TimelineDragA) or the old end (TimelineDragB). Any other case returns false.
    if (event.type == ItemEvent::ObjectSplit) {
        const auto* const* before = std::get_if<Edit::Object*>(&event.argument);
        if (before == nullptr || *before == nullptr) {
            return false;
        }
        old.start = (*before)->start;
        old.end = (*before)->end;
        old.points = (*before)->points;
    } else if (const int* value = std::get_if<int>(&event.argument); value && endDragged) {
        (event.type == ItemEvent::TimelineDragA ? old.start : old.end) = *value;
    } else {
        return false;
    }
    const Edit::Scene& scene = event.scope->getScene();
    const Edit::Object& now = *event.object;
    const std::array<double, 2> range = getPlayRange();
    double from = isFixedPosition(*positionItem) ? positionItem->getKeyValue(0) : range[0];
    double to = range[1];
    const bool startMoved = now.start != old.start;
    const bool endMoved = now.end != old.end;
    // calcPlayTime maps a frame of the new object to source time using the old object's timing.
    // With a negative speed the range runs backwards, so a moved end sets the start and a moved
    // start sets the end.
    if (speedAt(0) >= 0.0) {
        if (startMoved) {
            from = calcPlayTime(scene.videoRate, scene.videoScale, old, now.start);
        }
        if (endMoved) {
            to = calcPlayTime(scene.videoRate, scene.videoScale, old, now.end + 1);
        }
    } else {
        if (endMoved) {
            from = calcPlayTime(scene.videoRate, scene.videoScale, old, now.end + 1) + to - from;
        }
        if (startMoved) {
            to = calcPlayTime(scene.videoRate, scene.videoScale, old, now.start) + to - from;
        }
    }
    if (event.type != ItemEvent::ObjectSplit) {
        event.scope->getService().getUndo().pushEffectUpdate(event.effect);
    }
    event.scope->timelineChanged = true;
    event.scope->effectStatesChanged = true;
    event.scope->contentChanged = true;
    const double duration = getMediaInfo().duration;
    // Example: with a 12 second file, a start of -1 becomes 0 and an end of 15 becomes 12; the end
    // never goes below the start.
    from = std::clamp(from, 0.0, std::max(duration, 0.0));
    positionItem->setValue(from, 0);
    if (isPlayRange()) {
        positionItem->setValue(std::clamp(to, from, std::max(duration, from)), 1);
    }
    // After a drag, the length is refitted, shortening the object if the new range runs out before
    // its end.
    if (endDragged) {
        fitObjectLength(event, false);
    }
    return true;
}

bool InputMovieEffect::setFile(const ItemEvent& event, const std::wstring& path)
{
    // Forgetting the cached media info first makes the next updateMediaInfo read the new path.
    forgetMediaInfo();
    if (fileItem != nullptr) {
        fileItem->setFilePath(path.c_str());
    }
    fitObjectLength(event, true);
    return true;
}

bool InputMovieEffect::reloadFile(const ItemEvent& event)
{
    forgetMediaInfo();
    if (fileItem == nullptr || fileItem->path.empty()) {
        return false;
    }
    if (updateMediaInfo()) {
        fitObjectLength(event, true);
        return true;
    }
    // A file that can no longer be read is dropped from the item and, when there is a scope,
    // reported.
    fileItem->path.clear();
    if (event.scope != nullptr) {
        event.scope->getService().postError(unsupportedFile);
    }
    return false;
}

} // namespace Effect
