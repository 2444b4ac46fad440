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
    if (hooks_.isKeyDown) {
        return hooks_.isKeyDown(key);
    }
    return ::GetKeyState(key) < 0;
}

void EditService::clickSelectObject(Window::WindowMouse* control, const std::shared_ptr<Object>& object, bool withGroup)
{
    Scene& scene = *currentScene_;
    if (withGroup) {
        if (!scene.editState.selection.addObjectWithGroup(object, scene)) {
            return;
        }
        events_.callListeners<Event::ListenerType::SelectionChanged>();
    } else if (object->selected) {
        scene.editState.selection.alreadySelected = object.get();
        return;
    } else if (!selectObject(object, true)) {
        return;
    }
    if (hooks_.getKeyHold && hooks_.setKeyHold && hooks_.getKeyHold() == 0) {
        hooks_.setKeyHold(control, VK_CONTROL);
    }
}

void EditService::clickClearSelection(Window::WindowMouse* control)
{
    Selection& selection = currentScene_->editState.selection;
    if (selection.objects.empty()) {
        return;
    }
    const int held = hooks_.getKeyHold ? hooks_.getKeyHold() : 0;
    const auto keepFor = [&](int key) {
        if (held == 0 && hooks_.setKeyHold) {
            hooks_.setKeyHold(control, key);
            return true;
        }
        return held == key;
    };
    if (isKeyDown(VK_CONTROL) && keepFor(VK_CONTROL)) {
        return;
    }
    if (!isKeyDown(VK_CONTROL) && hooks_.hasKeyboardFocus && hooks_.hasKeyboardFocus() && keepFor(keyHoldFocus)) {
        return;
    }
    selection.clear();
    events_.callListeners<Event::ListenerType::SelectionChanged>();
}

} // namespace Edit
