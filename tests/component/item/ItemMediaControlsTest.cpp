// The controls of the items that name a figure or file, a font, a mask source or a scene.

#include "../setting/SettingFixture.h"

#include "../../support/LogCapture.h"
#include "../../window/MenuItems.h"
#include "component/item/EffectItemMediaControls.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "support/EditHookScript.h"
#include "window/BaseMenu.h"
#include "window/ListBox.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

class MediaFilter : public Effect::EffectBase {
public:
    MediaFilter() : EffectBase(L"素材", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MediaFilter>(); }

    using Item = Effect::EffectItem;
    // Starts at the list entry 四角形. The file filter is written as a description and a pattern,
    // separated by embedded null characters.
    Effect::EffectItemFigureSelect figure{items, L"図形", L"四角形", L"Image\0*.png\0"};
    // Has no default value, yet the first test expects its row to show 円.
    Effect::EffectItemFigureSelect scriptFigure{items, L"形", nullptr, L"", Item::TypeScriptFigureSelect};
    Effect::EffectItemFontSelect font{items, L"フォント", L""};
    // The companion follows its mask.
    Effect::EffectItemMaskSelect mask{items, L"マスク", &fit};
    // The mask item holds this check's address. The check starts unchecked, and the tests expect
    // it to stay hidden, with no row, until the mask chooses a scene.
    Effect::EffectItemCheck fit{items, L"シーンの長さを合わせる", false};
    // A whole number from 0 to 1000, typed as a scene choice. The first test expects its value of
    // 0 to show as 未選択.
    Effect::EffectItemInteger scene{items, L"シーン", 0, 0, 1000, Item::TypeScene};
};

// The media filter at the end of the chains of objects 0 to 2.
class ItemMediaControlsTest : public SettingFixture {
protected:
    // Appends one filter to the effect chain of each object on layers 0 to 2. The update section
    // is closed by the inner brace before rebuildPanels, so the panels are built from chains that
    // are already complete.
    ItemMediaControlsTest()
    {
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            for (int layer = 0; layer < 3; ++layer) {
                objectAt(layer)->effects.push_back(filters[static_cast<size_t>(layer)]);
            }
        }
        window().rebuildPanels();
    }

    // Index 0 belongs to object 0. The tests treat it as the focused object, whose filter the last
    // panel shows.
    MediaFilter& focused() { return *filters[0]; }
    // A new scene of the name; the root scene is current again afterwards.
    static int addScene(const wchar_t* name)
    {
        // Installs a dialog hook that names the new scene and confirms it, then creates the scene,
        // which the id read below shows is current afterwards. The hook is cleared at once so that
        // no later dialog is answered by it.
        Support::scriptHooks(edit()).showSceneDialog = [name](const std::wstring&, Edit::SceneSettings& settings,
                                                              bool) {
            settings.name = name;
            return true;
        };
        EXPECT_TRUE(edit().getSceneCommands().createScene({}));
        Support::scriptHooks(edit()).showSceneDialog = nullptr;
        // The id has to be read before switching back to scene 0, because after the switch
        // getCurrentScene returns the root scene.
        const int id = edit().getCurrentScene()->getId();
        {
            // As the scene list switches scenes: the windows follow the root scene's focus again.
            Edit::UpdateSection section = edit().createUpdateSection();
            section.sceneChanged = true;
            section.sceneId = 0;
            edit().setCurrentScene(0);
        }
        return id;
    }
    // Searches the last panel, the one holding the appended filter. It returns null for an item
    // that has no row, such as the companion check while no scene is chosen.
    Component::EffectItemBaseControl* controlOf(const Effect::EffectItem& item)
    {
        return window().getPanels().back()->findItemControl(&item);
    }
    // The item must have a control of exactly this type. A different type makes the reference
    // dynamic_cast throw std::bad_cast.
    template <typename Control> Control& control(const Effect::EffectItem& item)
    {
        return dynamic_cast<Control&>(*controlOf(item));
    }

    // One fresh filter per object, indexed by layer, so filters[i] sits on the object of layer i.
    std::array<std::shared_ptr<MediaFilter>, 3> filters{
        std::make_shared<MediaFilter>(), std::make_shared<MediaFilter>(), std::make_shared<MediaFilter>()};
};

// Each row pairs an item with its expected type code, control class and caption. The caption is
// read from whichever field that control class shows.
TEST_F(ItemMediaControlsTest, EveryMediaItemGetsItsControlShowingItsValue)
{
    const auto& figures = *focused().figure.list;
    struct Row {
        const Effect::EffectItem* item;
        uint8_t type;
        const std::type_info* control;
        std::wstring caption;
    };
    // The font and mask captions are read from their own lists at the current value, so the test
    // holds whatever fonts or figures the list contains. The mask row uses the figure list,
    // because with no scene chosen the mask names a figure.
    const Row rows[] = {
        {&focused().figure, 13, &typeid(Component::EffectItemComboFileControl), L"四角形"},
        {&focused().scriptFigure, 17, &typeid(Component::EffectItemComboFileControl), L"円"},
        {&focused().font, 16, &typeid(Component::EffectItemFontSelectControl),
         focused().font.list->getName(focused().font.value)},
        {&focused().mask, 15, &typeid(Component::EffectItemMaskSelectControl), figures.getName(focused().mask.figure)},
        {&focused().scene, 11, &typeid(Component::EffectItemSceneControl), L"未選択"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.type));
        ASSERT_EQ(row.item->type, row.type);
        Component::EffectItemBaseControl* made = controlOf(*row.item);
        ASSERT_NE(made, nullptr);
        // typeid applied to a dereferenced polymorphic pointer gives the dynamic type, so a
        // subclass of the expected control would fail this check.
        EXPECT_EQ(typeid(*made), *row.control);
        // The cast chain picks the caption field that belongs to the control's class. Anything
        // else is taken to be a scene control, and that reference cast throws if it is not one.
        if (auto* combo = dynamic_cast<Component::EffectItemComboFileControl*>(made)) {
            EXPECT_EQ(combo->valueButton.caption, row.caption);
        } else if (auto* font = dynamic_cast<Component::EffectItemFontSelectControl*>(made)) {
            EXPECT_EQ(font->valueButton.caption, row.caption);
        } else if (auto* mask = dynamic_cast<Component::EffectItemMaskSelectControl*>(made)) {
            EXPECT_EQ(mask->valueButton.caption, row.caption);
        } else {
            EXPECT_EQ(dynamic_cast<Component::EffectItemSceneControl&>(*made).value.text, row.caption);
        }
    }
    // No scene chosen: the companion check has no row.
    EXPECT_FALSE(focused().fit.visible);
    // A hidden item gets no control at all, so the lookup returns null rather than a hidden row.
    EXPECT_EQ(controlOf(focused().fit), nullptr);
}

// A stored value the list does not hold shows a placeholder; nothing throws.
TEST_F(ItemMediaControlsTest, AValueMissingFromItsListShowsAPlaceholder)
{
    {
        // All three values are set in one section to indexes the lists don't hold, so a single
        // rebuild after it sees all of them.
        Edit::UpdateSection section = edit().createUpdateSection();
        focused().figure.index = 987654;
        focused().font.value = 987654;
        focused().mask.figure = 987654;
    }
    window().rebuildPanels();
    EXPECT_EQ(control<Component::EffectItemComboFileControl>(focused().figure).valueButton.caption, L"?");
    EXPECT_EQ(control<Component::EffectItemFontSelectControl>(focused().font).valueButton.caption, L"?");
    EXPECT_EQ(control<Component::EffectItemMaskSelectControl>(focused().mask).valueButton.caption, L"?");
}

// A font of another machine keeps its name in the row, marked as missing; it and a choice its list
// lost each warn once however often the panels are built.
TEST_F(ItemMediaControlsTest, AFontOfAnotherMachineShowsItsNameAndALostChoiceWarnsOnce)
{
    // The capture collects log lines for the whole test, so warnings from all three builds below
    // are counted together.
    const Support::LogCapture log;
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        // fromString takes a font name that is not in the font list, while the figure index points
        // past its list.
        focused().font.fromString("Font Of Another Machine");
        focused().figure.index = 987653;
    }
    // Three rounds, each a rebuild followed by a refresh. If the warning were repeated on every
    // build, the count below would be 6 instead of 2.
    for (int build = 0; build < 3; ++build) {
        SCOPED_TRACE(build);
        window().rebuildPanels();
        window().refreshPanels();
        EXPECT_EQ(control<Component::EffectItemFontSelectControl>(focused().font).valueButton.caption,
                  L"Font Of Another Machine (?)");
        EXPECT_EQ(control<Component::EffectItemComboFileControl>(focused().figure).valueButton.caption, L"?");
    }
    EXPECT_EQ(focused().font.toString(), "Font Of Another Machine") << "the name is kept for saving";
    size_t warnings = 0;
    for (const std::string& line : log.of("WARN")) {
        // rfind with position 0 only matches at the start, so this counts the lines that begin
        // with the missing-choice tag.
        warnings += line.rfind("Component::missingChoiceText|", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 2u) << "once for the font, once for the figure";
}

TEST_F(ItemMediaControlsTest, AListEntryGoesToEverySelectedObjectAFileToTheFocusedOneOnly)
{
    // Objects 0, 1 and 2 are selected. Every filter is put in file mode, with index -1 and a path,
    // so the test can see that choosing a list entry clears the path.
    select({0, 1, 2});
    for (const auto& filter : filters) {
        filter->figure.index = -1;
        filter->figure.path = L"C:\\old.png";
    }
    const int star = focused().figure.list->getValue(L"星型");
    const size_t steps = undoSteps();
    // A list choice is expected to reach every selected object and to add a single undo step.
    control<Component::EffectItemComboFileControl>(focused().figure).selectValue(star);
    for (const auto& filter : filters) {
        EXPECT_EQ(filter->figure.index, star);
        EXPECT_TRUE(filter->figure.path.empty());
    }
    EXPECT_EQ(undoSteps(), steps + 1);
    auto& combo = control<Component::EffectItemComboFileControl>(focused().figure);
    // A file choice changes only the focused object, whose caption then shows just the file name
    // part of the path.
    combo.updateFile(L"C:\\pictures\\b.png");
    EXPECT_EQ(focused().figure.index, -1);
    EXPECT_EQ(focused().figure.path, L"C:\\pictures\\b.png");
    EXPECT_EQ(combo.valueButton.caption, L"b.png");
    EXPECT_EQ(filters[1]->figure.index, star);
    // An empty path changes nothing.
    combo.updateFile(L"");
    EXPECT_EQ(focused().figure.path, L"C:\\pictures\\b.png");
}

TEST_F(ItemMediaControlsTest, ChoosingASceneShowsTheCompanionAndAFigureHidesItAgain)
{
    // addScene leaves the root scene current, so the mask list is built while the root scene is
    // shown. sceneChoices is expected to offer only the added scene.
    const int added = addScene(L"マスク元");
    window().rebuildPanels();
    ASSERT_EQ(Component::sceneChoices().size(), 1u);
    EXPECT_EQ(controlOf(focused().fit), nullptr);

    // For as long as this object lives, the popup chooser answers with the command id of the entry
    // captioned マスク元, so showMenu acts as if that entry had been clicked.
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
        Window::PopupMenu::chooser(), [&](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"マスク元"); });
    control<Component::EffectItemMaskSelectControl>(focused().mask).showMenu();
    EXPECT_EQ(focused().mask.scene, added);
    EXPECT_TRUE(focused().fit.visible);
    EXPECT_NE(controlOf(focused().fit), nullptr);
    // Only the focused object's mask changes.
    EXPECT_EQ(filters[1]->mask.scene, -1);

    // Choosing the first list value, which is a figure, clears the scene back to -1 and hides the
    // companion again.
    control<Component::EffectItemMaskSelectControl>(focused().mask).selectValue(focused().mask.list->getFirstValue());
    EXPECT_EQ(focused().mask.scene, -1);
    EXPECT_FALSE(focused().fit.visible);
    EXPECT_EQ(controlOf(focused().fit), nullptr);
}

TEST_F(ItemMediaControlsTest, TheSceneMenuListsOtherScenesOnly)
{
    bool menuShown = false;
    // Records that a menu was shown and returns 0, so no command is chosen.
    const System::SeamInstall<Window::PopupMenu::Chooser> noChoice(Window::PopupMenu::chooser(), [&](HMENU, POINT) {
        menuShown = true;
        return 0;
    });
    // Only the root scene: no menu.
    control<Component::EffectItemSceneControl>(focused().scene).showSceneMenu();
    // With the root scene as the only scene, showSceneMenu returns before any popup appears.
    EXPECT_FALSE(menuShown);

    addScene(L"一");
    const int second = addScene(L"二");
    window().rebuildPanels();
    // Three scenes exist, the root, 一 and 二. The menu is expected to hold two entries, so the
    // current root scene is not listed.
    int items = 0;
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
        items = ::GetMenuItemCount(menu);
        return WindowTest::findCommand(menu, L"二");
    });
    control<Component::EffectItemSceneControl>(focused().scene).showSceneMenu();
    EXPECT_EQ(items, 2);
    EXPECT_EQ(focused().scene.value, second);
    EXPECT_EQ(control<Component::EffectItemSceneControl>(focused().scene).value.text, L"二");
    // Only the focused object takes the chosen scene. The other selected filter keeps 0.
    EXPECT_EQ(filters[1]->scene.value, 0);
}

} // namespace
} // namespace ComponentTest
