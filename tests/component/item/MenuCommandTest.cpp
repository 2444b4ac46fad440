/*
 * Runs popup-menu commands with no user: chooseNext installs a chooser that answers the next popup
 * with the command of a given caption, and the test then calls the menu handler directly and
 * checks the result. The header menu is checked to add, even out and delete middle points, each as
 * its own undo step. The number control's movement menu is checked to set accelerate on every
 * member of a linked group, and to apply a chosen movement to the selected objects as well.
 */
#include "../setting/SettingFixture.h"

#include "../../window/MenuItems.h"

#include "component/item/EffectItemNumberControl.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

namespace ComponentTest {
namespace {

class MenuCommandTest : public SettingFixture {
protected:
    // The previous install is destroyed before the new one is made, so each popup is answered by
    // the chooser of the latest caption only.
    void chooseNext(const wchar_t* caption)
    {
        chosen_.reset();
        chosen_.emplace(Window::PopupMenu::chooser(),
                        [caption](HMENU menu, POINT) { return WindowTest::findCommand(menu, caption); });
    }

    // Optional so that it can be replaced for each menu. The last install lives until the fixture
    // ends.
    std::optional<System::SeamInstall<Window::PopupMenu::Chooser>> chosen_;
};

TEST_F(MenuCommandTest, TheHeaderMenuAddsEvensOutAndDeletesMiddlePoints)
{
    const auto focus = objectAt(0);
    auto& header = window().getHeader();
    edit().getFocus().setCursorFrame(10);
    chooseNext(L"カーソル位置に中間点を追加");
    header.procContextMenu(0, 0);
    EXPECT_EQ(focus->points, std::vector<int>{10});
    // Adding the point at frame 10 splits the object into two sections.
    EXPECT_EQ(window().sectionCount, 2);

    chooseNext(L"中間点を均等配置");
    header.procContextMenu(0, 0);
    EXPECT_EQ(focus->points, std::vector<int>{50});

    edit().getFocus().setCursorFrame(55);
    // The cursor at 55 lies after the point at 50, so it is in section 1, which the delete command
    // acts on.
    EXPECT_EQ(window().sectionIndex, 1);
    chooseNext(L"中間点を削除");
    header.procContextMenu(0, 0);
    EXPECT_TRUE(focus->points.empty());
    // Each command was a separate undo step, so two undos step back through the even-out and then
    // the delete.
    undo().undo();
    EXPECT_EQ(focus->points, std::vector<int>{50});
    undo().undo();
    EXPECT_EQ(focus->points, std::vector<int>{10});
}

TEST_F(MenuCommandTest, AccelerateOnALinkedItemSetsEveryMemberAndTheMovementGoesToTheSelection)
{
    const auto focus = objectAt(0);
    // Items 2 and 3 of the sixth effect are number items that item 4 groups. Linking the group
    // lets a flag set on x reach y as well.
    auto& position = *focus->effects[5];
    auto& x = position.items.at(2)->to<Effect::EffectItemNumber>();
    auto& y = position.items.at(3)->to<Effect::EffectItemNumber>();
    auto& group = position.items.at(4)->to<Effect::EffectItemNumberGroup>();
    group.linked = true;
    window().rebuildPanels();
    auto* control = dynamic_cast<Component::EffectItemNumberControl*>(window().getPanels().back()->findItemControl(&x));
    ASSERT_NE(control, nullptr);
    chooseNext(L"加速");
    control->showMovementMenu();
    EXPECT_TRUE(x.flags.test(Effect::EffectItemNumber::Flag::accelerate));
    EXPECT_TRUE(y.flags.test(Effect::EffectItemNumber::Flag::accelerate));
    undo().undo();
    EXPECT_FALSE(x.flags.test(Effect::EffectItemNumber::Flag::accelerate));
    EXPECT_FALSE(y.flags.test(Effect::EffectItemNumber::Flag::accelerate));

    // A movement chosen in the popup reaches the selected objects' items too.
    select({1});
    // The panels are rebuilt after the selection changes and the control is looked up again,
    // because the control found before the rebuild is not reused.
    window().rebuildPanels();
    control = dynamic_cast<Component::EffectItemNumberControl*>(window().getPanels().back()->findItemControl(&x));
    chooseNext(L"瞬間移動");
    control->showMovementMenu();
    const auto& other = objectAt(1)->effects[5]->items.at(2)->to<Effect::EffectItemNumber>();
    EXPECT_EQ(x.movement->name, L"瞬間移動");
    EXPECT_EQ(y.movement->name, L"瞬間移動");
    EXPECT_EQ(other.movement->name, L"瞬間移動");
}

} // namespace
} // namespace ComponentTest
