/*
 * Tests how effect menus are built. getLabelPathMenu turns a backslash-separated label path into
 * nested submenus under a root popup menu, and records them in a LabelPathMenuMap so the same path
 * returns the same menu again. insertEffectMenu fills a menu from the registered effects, grouped
 * by label. insertMovementMenu lists the movements and checks the current one. describe flattens a
 * menu handle into one caption string, so a whole tree can be compared at once.
 */
#include "../../effect/RegistryTestSupport.h"
#include "../../window/MenuItems.h"

#include "component/common/EffectMenus.h"
#include "edit/Object.h"
#include "effect/EffectService.h"
#include "effect/movement/MovementCatalog.h"
#include "effect/movement/MovementDefine.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using WindowTest::itemText;

// The captions of a menu's items, submenus as "caption{...}".
std::wstring describe(HMENU menu)
{
    std::wstring text;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (i > 0) {
            text += L",";
        }
        text += itemText(menu, i);
        // A submenu's captions follow its own caption in braces, at any depth; for example, item A
        // holding submenu B with item 1 reads "A{B{1}}".
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            text += L"{" + describe(sub) + L"}";
        }
    }
    return text;
}

TEST(EffectMenusTest, LabelPathsNestSubmenusInTheOrderTheyAreFirstMet)
{
    Window::PopupMenu root;
    Component::LabelPathMenuMap map;
    // An empty path names the root itself, so no submenu is made for it.
    EXPECT_EQ(&Component::getLabelPathMenu(L"", root, map), &root);
    // This path creates A under the root and B under A, and records both in map so later lookups
    // reuse them.
    Window::BaseMenu& b = Component::getLabelPathMenu(L"A\\B", root, map);
    b.insertItem(L"1", [] {});
    Component::getLabelPathMenu(L"A", root, map).insertItem(L"2", [] {});
    Component::getLabelPathMenu(L"ぼかし", root, map).insertItem(L"3", [] {});
    Component::getLabelPathMenu(L"ぼかし", root, map).insertItem(L"4", [] {});
    // The trailing backslash leaves an empty last segment. That segment becomes a submenu of A
    // with an empty caption, which is why "{5}" is expected.
    Component::getLabelPathMenu(L"A\\", root, map).insertItem(L"5", [] {});
    EXPECT_EQ(&Component::getLabelPathMenu(L"A\\B", root, map), &b);
    // Order follows first creation: A was made before ぼかし, and inside A the submenu B precedes
    // item 2 because B was inserted first.
    EXPECT_EQ(describe(root.getHandle()), L"A{B{1},2,{5}},ぼかし{3,4}");
}

class EffectMenusRegistryTest : public RegistryTest::RegistryFixture {
protected:
    // registry is declared before registryScope so that it already exists when the scope binds it
    // as the current EffectService.
    std::unique_ptr<Effect::EffectService> registry = makeRegistry();
    System::Singleton<Effect::EffectService>::Scoped registryScope{*registry};
};

TEST_F(EffectMenusRegistryTest, HiddenEntriesAndTheirEmptySubmenusAreLeftOut)
{
    RegistryTest::registerTestEffect<1>(*registry, L"ぼかしA", Effect::EffectBase::KindFilter,
                                        Effect::EffectBase::MediaVideo, Effect::EffectBase::TargetVideo, L"試験");
    RegistryTest::registerTestEffect<2>(*registry, L"ぼかしB", Effect::EffectBase::KindFilter,
                                        Effect::EffectBase::MediaVideo, Effect::EffectBase::TargetVideo, L"試験");
    RegistryTest::registerTestEffect<3>(*registry, L"隠れ", Effect::EffectBase::KindFilter,
                                        Effect::EffectBase::MediaVideo, Effect::EffectBase::TargetVideo, L"隠");
    RegistryTest::registerTestEffect<4>(*registry, L"素", Effect::EffectBase::KindFilter,
                                        Effect::EffectBase::MediaVideo, Effect::EffectBase::TargetVideo, L"");
    // Only 隠れ is marked hidden; its label 隠 has no other entries, so its submenu would be empty.
    registry->findEffect(L"隠れ").hide = 1;
    std::vector<std::wstring> names;
    for (auto* entry : registry->getEffectMenuList(201, Effect::EffectBase::MediaVideo, 0)) {
        names.push_back(entry->getName());
    }
    auto object = std::make_shared<Edit::Object>();
    Window::PopupMenu menu;
    Component::insertEffectMenu(menu, object, 201, Effect::EffectBase::MediaVideo, nullptr);
    const std::wstring shown = describe(menu.getHandle());
    // Effects sharing a label are gathered into one submenu, in registration order.
    EXPECT_NE(shown.find(L"試験{ぼかしA,ぼかしB}"), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(L"素"), std::wstring::npos) << shown;
    // One search for 隠 covers both the hidden entry's name and its label, so neither the item nor
    // its empty submenu may appear.
    EXPECT_EQ(shown.find(L"隠"), std::wstring::npos) << shown;
}

TEST_F(EffectMenusRegistryTest, TheMovementMenuMarksTheCurrentMovementAndHandsBackTheChoice)
{
    // nextName is static and is set before the effect is constructed.
    RegistryTest::TestEffect<5>::nextName = L"x";
    RegistryTest::TestEffect<5> effect;
    auto& item = effect.size;
    item.movement = &Effect::findMovement(L"瞬間移動");
    Window::PopupMenu menu;
    const Effect::MovementDefine* chosen = nullptr;
    Component::insertMovementMenu(menu, item, [&](const Effect::MovementDefine& define) { chosen = &define; });
    const HMENU handle = menu.getHandle();
    const int32_t current = WindowTest::findCommand(handle, L"瞬間移動");
    const int32_t other = WindowTest::findCommand(handle, L"直線移動");
    // findCommand yields 0 when no item has the caption, so these asserts stop the test before the
    // checks below rely on the commands.
    ASSERT_NE(current, 0);
    ASSERT_NE(other, 0);
    EXPECT_TRUE(WindowTest::isChecked(handle, current));
    EXPECT_FALSE(WindowTest::isChecked(handle, other));
    // Choosing runs the item's callback, which stores the define it is given; its prototype is
    // then compared by address with the registered movement.
    menu.choose(other);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(&chosen->getPrototype(), &Effect::findMovement(L"直線移動"));
}

} // namespace
