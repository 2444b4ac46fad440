/*
 * Commands that set, extend or clear the current scene's frame range from the cursor frame. The
 * two helpers compute a new range from the cursor, the scene's last frame and the present range.
 * The commands feed them the current scene's edit state and pass the result to setFrameRange,
 * which writes it and tells the frame-range listeners. A value of -1 marks an unset end of the
 * range.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "system/Log.h"

namespace Edit::EditCommand {

namespace {

// Does nothing without a current scene or when the range is unchanged, so an equal range is
// neither logged nor announced.
void setFrameRange(FrameRange range, const char* place)
{
    EditService& edit = CommandScope::getEditService();
    const std::shared_ptr<Scene>& scene = edit.getCurrentScene();
    if (!scene) {
        return;
    }
    auto& state = scene->editState;
    if (FrameRange{state.rangeStart, state.rangeEnd} == range) {
        return;
    }
    System::Log::info(place, "set frame range start=%d end=%d", range.start, range.end);
    state.rangeStart = range.start;
    state.rangeEnd = range.end;
    edit.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(range.start, range.end);
}

} // namespace

FrameRange rangeStartingAt(int c, int last, FrameRange current)
{
    if (c < 0) {
        return {c, -1};
    }
    // An end that is set and at or after the cursor is kept: cursor 20 with {50, 80} gives {20,
    // 80}. Otherwise the range runs to the last frame, e.g. cursor 50 with last 100 gives {50,
    // 100}.
    if (current.end >= 0 && c <= current.end) {
        return {c, current.end};
    }
    // Past the last frame the range still runs forwards.
    return c > last ? FrameRange{last, c} : FrameRange{c, last};
}

FrameRange rangeEndingAt(int c, FrameRange current)
{
    if (c < 0) {
        return {-1, c};
    }
    // The start is kept only when it is set and not past the cursor: {30, 80} with cursor 20 gives
    // {0, 20}.
    return {current.start >= 0 && current.start <= c ? current.start : 0, c};
}

void setFrameRangeStart()
{
    EditService& edit = CommandScope::getEditService();
    const auto& scene = edit.getCurrentScene();
    if (scene) {
        const auto& state = scene->editState;
        setFrameRange(rangeStartingAt(state.cursorFrame, scene->getLastFrame(), {state.rangeStart, state.rangeEnd}),
                      "Edit::EditCommand::setFrameRangeStart");
    }
}

void setFrameRangeEnd()
{
    EditService& edit = CommandScope::getEditService();
    const auto& scene = edit.getCurrentScene();
    if (scene) {
        const auto& state = scene->editState;
        setFrameRange(rangeEndingAt(state.cursorFrame, {state.rangeStart, state.rangeEnd}),
                      "Edit::EditCommand::setFrameRangeEnd");
    }
}

void clearFrameRange()
{
    setFrameRange({-1, -1}, "Edit::EditCommand::clearFrameRange");
}

} // namespace Edit::EditCommand
