/*
 * Adds clipboard and group commands to a context menu passed in, greying each item whose command
 * has nothing to act on. The greying is decided once, from the current scene's state at the moment
 * the items are inserted.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "window/BaseMenu.h"

#include <algorithm>

// The edit commands' items of the context menus of the timeline, the object list and the preview.
namespace Edit::EditCommand {

namespace {

// Only disables; an item that is not greyed keeps the state insertItem gave it.
void grey(const Window::MenuItem& item, bool greyed)
{
    if (greyed) {
        ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
}

} // namespace

void addClipboardMenuItems(Window::BaseMenu& menu)
{
    EditService& edit = CommandScope::getEditService();
    const bool noTargets = getTargetObjects(*edit.getCurrentScene()).empty();
    grey(menu.insertItem(L"切り取り", [] { cutObject(false); }), noTargets);
    grey(menu.insertItem(L"コピー", [] { copyObject(); }), noTargets);
    grey(menu.insertItem(L"貼り付け", [] { pasteObject(); }), edit.getClipboard().empty());
    grey(menu.insertItem(L"削除", [] { deleteObject(); }), noTargets);
    grey(menu.insertItem(L"複製", [] { duplicateObject(); }), noTargets);
}

void addGroupMenuItems(Window::BaseMenu& menu)
{
    const auto& state = CommandScope::getEditService().getCurrentScene()->editState;
    const auto& selected = state.selection.objects;
    // With a selection, every selected object must belong to a group. Without one, the focused
    // object must be on a layer (layer ≥ 0) and grouped.
    bool canClear = false;
    if (!selected.empty()) {
        canClear = std::all_of(selected.begin(), selected.end(), [](const auto& object) { return object->group; });
    } else {
        canClear = state.focusObject && state.focusObject->layer >= 0 && state.focusObject->group;
    }
    // Grouping needs at least two selected objects.
    grey(menu.insertItem(L"グループ化", [] { setGroup(); }), selected.size() < 2);
    grey(menu.insertItem(L"グループ解除", [] { clearGroup(); }), !canClear);
}

} // namespace Edit::EditCommand
