/*
 * Checks the popup menus built by Component::addClipboardMenuItems and addGroupMenuItems, reading
 * them back through the Win32 menu API as captions marked grey when disabled. Which items are grey
 * follows the focus object, the selection and the clipboard, which the tests change between reads.
 * The last test picks an item by its command ID and checks that its command ran.
 */
#include "component/common/EditCommandMenu.h"
#include "edit/EditCommandSupport.h"
#include "edit/Group.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EditTest;
namespace Command = Edit::EditCommand;

namespace {

// The items of a menu as "caption" or "caption (grey)".
std::vector<std::wstring> describe(HMENU menu)
{
    std::vector<std::wstring> items;
    // Items are read by position into a 64-character buffer, so a longer caption comes back cut
    // short.
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        const bool grey = (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0;
        items.push_back(std::wstring(text) + (grey ? L" (grey)" : L""));
    }
    return items;
}

// Each call builds a fresh menu, so it reflects the edit state at that moment.
std::vector<std::wstring> clipboardItems()
{
    Window::PopupMenu menu;
    Component::addClipboardMenuItems(menu);
    return describe(menu.getHandle());
}

std::vector<std::wstring> groupItems()
{
    Window::PopupMenu menu;
    Component::addGroupMenuItems(menu);
    return describe(menu.getHandle());
}

using EditCommandMenuTest = EditCommandTest;

// With no focus, no selection and an empty clipboard every item is grey. A focus object enables
// all but paste. After a copy with the focus dropped, only paste stays enabled.
TEST_F(EditCommandMenuTest, ClipboardItemsAreGreyWhenTheyWouldDoNothing)
{
    build({{0, 0, 9}}, {});
    EXPECT_EQ(clipboardItems(), (std::vector<std::wstring>{L"切り取り (grey)", L"コピー (grey)", L"貼り付け (grey)",
                                                           L"削除 (grey)", L"複製 (grey)"}));
    scene().editState.focusObject = scene().getLayer(0).getObject(0);
    EXPECT_EQ(clipboardItems(),
              (std::vector<std::wstring>{L"切り取り", L"コピー", L"貼り付け (grey)", L"削除", L"複製"}));
    Command::copyObject();
    scene().editState.focusObject.reset();
    EXPECT_EQ(clipboardItems(), (std::vector<std::wstring>{L"切り取り (grey)", L"コピー (grey)", L"貼り付け",
                                                           L"削除 (grey)", L"複製 (grey)"}));
}

// Grouping stays enabled for a selection of several objects even once they are grouped, while
// ungrouping needs every selected object in a group. A lone focus object greys grouping and
// enables ungrouping only if it belongs to a group.
TEST_F(EditCommandMenuTest, GroupItemsFollowTheSelectionOrTheFocusObject)
{
    const auto objects = build({{0, 0, 9}, {1, 0, 9}, {2, 0, 9}}, {0, 1});
    EXPECT_EQ(groupItems(), (std::vector<std::wstring>{L"グループ化", L"グループ解除 (grey)"}));
    Command::setGroup();
    EXPECT_EQ(groupItems(), (std::vector<std::wstring>{L"グループ化", L"グループ解除"}));
    scene().editState.selection.addObject(objects[2], scene());
    EXPECT_EQ(groupItems(), (std::vector<std::wstring>{L"グループ化", L"グループ解除 (grey)"}))
        << "every selected object must belong to a group";
    scene().editState.selection.clear();
    scene().editState.focusObject = objects[0];
    EXPECT_EQ(groupItems(), (std::vector<std::wstring>{L"グループ化 (grey)", L"グループ解除"}));
    scene().editState.focusObject = objects[2];
    EXPECT_EQ(groupItems(), (std::vector<std::wstring>{L"グループ化 (grey)", L"グループ解除 (grey)"}));
}

TEST_F(EditCommandMenuTest, ChosenItemsRunTheirCommands)
{
    build({{0, 0, 9}}, {0});
    Window::PopupMenu menu;
    Component::addClipboardMenuItems(menu);
    // Position 4 is the fifth item; its command ID is passed to choose as if the user had picked
    // it.
    menu.choose(static_cast<int32_t>(::GetMenuItemID(menu.getHandle(), 4)));
    EXPECT_EQ(layout(), (Layout{{0, 0, 9}, {1, 0, 9}})) << "複製 duplicates onto the free layer below";
}

} // namespace
