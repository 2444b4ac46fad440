/*
 * Changes the current scene's cursor, focus object and selection, firing the matching listeners
 * when they change. Cursor moves go through setCursorFrame, which clamps the frame and may carry
 * the focus to the object under the cursor on the same layer. moveCustomFrame first turns a typed
 * amount into frames. Selection changes go through the scene's Selection object.
 */
#include "edit/SceneFocus.h"

#include "edit/EditService.h"
#include "edit/Object.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwctype>

namespace Edit {

namespace {

// The amount of a custom cursor move in frames; nothing for a text that is not "<digits>f" or a
// decimal number of seconds.
std::optional<long long> parseCustomMove(const std::wstring& text, const Scene& scene)
{
    size_t digits = 0;
    // The text must start with a digit, so no amount is negative; the direction gives the sign.
    while (digits < text.size() && std::iswdigit(text[digits])) {
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    const std::wstring rest = text.substr(digits);
    if (rest == L"f") {
        errno = 0;
        const long long frames = std::wcstoll(text.c_str(), nullptr, 10);
        // Example: "5f" gives 5. A count beyond the range of long long gives nothing.
        return errno == ERANGE ? std::nullopt : std::optional(frames);
    }
    size_t i = rest.starts_with(L".") ? 1 : 0;
    const size_t fraction = i;
    while (i < rest.size() && std::iswdigit(rest[i])) {
        ++i;
    }
    // After the digits only an optional dot followed by digits may come. A bare trailing dot, as
    // in "12.", is refused.
    if (i != rest.size() || (fraction == 1 && i == 1)) {
        return std::nullopt;
    }
    const double seconds = std::wcstod(text.c_str(), nullptr);
    // Seconds become frames by rate / scale: "1.5" at rate 30 and scale 1 gives 45.
    const double frames = seconds * scene.videoRate / scene.videoScale;
    if (!std::isfinite(frames) || std::fabs(frames) > static_cast<double>(INT_MAX)) {
        return std::nullopt;
    }
    return std::llround(frames);
}

} // namespace

void SceneFocus::setFocusObject(const std::shared_ptr<Object>& object)
{
    auto& focus = edit_.getCurrentScene()->editState.focusObject;
    // Setting the same object again fires no event.
    if (focus == object) {
        return;
    }
    focus = object;
    edit_.getEvents().callListeners<Event::ListenerType::FocusObject>(focus);
}

void SceneFocus::setCursorFrame(int frame)
{
    Scene& scene = *edit_.getCurrentScene();
    auto& state = scene.editState;
    auto& events = edit_.getEvents();
    // The listeners fire even when the clamped frame equals the old cursor.
    state.cursorFrame = std::clamp(frame, 0, scene.getLastFrame());
    events.callListeners<Event::ListenerType::CursorFrame>(state.cursorFrame);
    if (!edit_.settings.moveFrameFollowFocusObject || !state.focusObject ||
        state.focusObject->contains(state.cursorFrame)) {
        return;
    }
    // Looks on the focus object's own layer for the object at the cursor. An empty spot there
    // keeps the old focus.
    const auto& found = scene.getLayer(state.focusObject->layer).getObject(state.cursorFrame);
    if (found && found != state.focusObject) {
        state.focusObject = found;
        events.callListeners<Event::ListenerType::FocusObject>(state.focusObject);
    }
}

void SceneFocus::moveCustomFrame(const std::wstring& text, int direction)
{
    const Scene& scene = *edit_.getCurrentScene();
    const auto amount = parseCustomMove(text, scene);
    if (!amount) {
        return;
    }
    // Computed in long long and clamped to the int range; setCursorFrame then clamps it to the
    // scene.
    const long long frame = scene.editState.cursorFrame + direction * *amount;
    setCursorFrame(static_cast<int>(std::clamp<long long>(frame, INT_MIN, INT_MAX)));
}

bool SceneFocus::selectObject(const std::shared_ptr<Object>& object, bool notify)
{
    if (object->selected) {
        return false;
    }
    Scene& scene = *edit_.getCurrentScene();
    // On a locked layer the object is not added, yet the call still returns true and notifies when
    // asked.
    if (!scene.getLayer(object->layer).layer->locked) {
        scene.editState.selection.addObject(object, scene);
    }
    if (notify) {
        edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
    }
    return true;
}

bool SceneFocus::addClickedObject(const std::shared_ptr<Object>& object, bool withGroup)
{
    Scene& scene = *edit_.getCurrentScene();
    if (withGroup) {
        if (!scene.editState.selection.addObjectWithGroup(object, scene)) {
            return false;
        }
        edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
        return true;
    }
    if (object->selected) {
        // A click on an object already selected leaves the selection as it is and only records
        // that object as the one clicked.
        scene.editState.selection.alreadySelected = object.get();
        return false;
    }
    return selectObject(object, true);
}

void SceneFocus::clearSelection()
{
    Selection& selection = edit_.getCurrentScene()->editState.selection;
    if (selection.objects.empty()) {
        return;
    }
    selection.clear();
    edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
}

} // namespace Edit
