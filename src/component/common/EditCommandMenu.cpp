/*
 * Adds edit-command items to a context menu and greys those whose command would find nothing to
 * act on. The test reads the current scene of the command scope's edit service while the menu is
 * built. The grey flags therefore reflect the state at build time only, while each item's lambda
 * calls its command when chosen.
 */
#include "component/common/EditCommandMenu.h"

#include "edit/CommandScope.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "window/BaseMenu.h"

#include <algorithm>

namespace Component {

namespace {

void greyCommandItem(const Window::MenuItem& item, bool greyed)
{
    // Only greying is applied here; an item passed false keeps whatever state insertItem gave it.
    if (greyed) {
        ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
}

} // namespace

void addClipboardMenuItems(Window::BaseMenu& menu)
{
    Edit::EditService& edit = Edit::CommandScope::getEditService();
    // One target test serves cut, copy, delete and duplicate; paste depends only on the clipboard
    // being non-empty.
    const bool noTargets = Edit::EditCommand::getTargetObjects(*edit.getCurrentScene()).empty();
    greyCommandItem(menu.insertItem(L"切り取り", [] { Edit::EditCommand::cutObject(false); }), noTargets);
    greyCommandItem(menu.insertItem(L"コピー", [] { Edit::EditCommand::copyObject(); }), noTargets);
    greyCommandItem(menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); }),
                    edit.getClipboard().empty());
    greyCommandItem(menu.insertItem(L"削除", [] { Edit::EditCommand::deleteObject(); }), noTargets);
    greyCommandItem(menu.insertItem(L"複製", [] { Edit::EditCommand::duplicateObject(); }), noTargets);
}

void addGroupMenuItems(Window::BaseMenu& menu)
{
    const auto& state = Edit::CommandScope::getEditService().getCurrentScene()->editState;
    const auto& selected = state.selection.objects;
    bool canClear = false;
    // Ungrouping is allowed when every selected object has a group. With no selection it falls
    // back to the focus object, which must exist, have a layer of 0 or above and have a group.
    if (!selected.empty()) {
        canClear = std::all_of(selected.begin(), selected.end(), [](const auto& object) { return object->group; });
    } else {
        canClear = state.focusObject && state.focusObject->layer >= 0 && state.focusObject->group;
    }
    // Grouping needs at least two selected objects.
    greyCommandItem(menu.insertItem(L"グループ化", [] { Edit::EditCommand::setGroup(); }), selected.size() < 2);
    greyCommandItem(menu.insertItem(L"グループ解除", [] { Edit::EditCommand::clearGroup(); }), !canClear);
}

} // namespace Component
