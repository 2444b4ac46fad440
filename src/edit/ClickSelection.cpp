/*
 * Handles clicks on the timeline that select objects or clear the selection. Both use the input
 * service's key hold, which keeps a key's effect tied to the clicked control so that later clicks
 * add to the selection.
 */
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"

namespace Edit {

namespace {

// The mouse service's code for "until the keyboard focus goes".
constexpr int keyHoldFocus = 0x10000;

} // namespace

bool EditService::isKeyDown(int key) const
{
    return input_->isKeyDown(key);
}

void EditService::clickSelectObject(Window::WindowMouse* control, const std::shared_ptr<Object>& object, bool withGroup)
{
    Scene& scene = *currentScene_;
    if (withGroup) {
        // A click that adds nothing to the selection returns before any listener or key hold.
        if (!scene.editState.selection.addObjectWithGroup(object, scene)) {
            return;
        }
        events_.callListeners<Event::ListenerType::SelectionChanged>();
    } else if (object->selected) {
        // Remembered rather than selected again; no key hold is set on this path.
        scene.editState.selection.alreadySelected = object.get();
        return;
    } else if (!selectObject(object, true)) {
        return;
    }
    // Only the first selecting click sets a hold; an existing hold is left alone.
    if (input_->getKeyHold() == 0) {
        input_->setKeyHold(control, VK_CONTROL);
    }
}

void EditService::clickClearSelection(Window::WindowMouse* control)
{
    Selection& selection = currentScene_->editState.selection;
    if (selection.objects.empty()) {
        return;
    }
    const int held = input_->getKeyHold();
    // With no hold active, it tries to set one for the key and keeps the selection only if that
    // succeeds. With a hold active, it keeps the selection only when the hold is for this key.
    const auto keepFor = [&](int key) {
        if (held == 0) {
            return input_->setKeyHold(control, key);
        }
        return held == key;
    };
    if (isKeyDown(VK_CONTROL) && keepFor(VK_CONTROL)) {
        return;
    }
    if (!isKeyDown(VK_CONTROL) && input_->hasKeyboardFocus() && keepFor(keyHoldFocus)) {
        return;
    }
    selection.clear();
    events_.callListeners<Event::ListenerType::SelectionChanged>();
}

} // namespace Edit
