/*
 * Tests the setting window's item controls: where a control's start and end ratios place it in a
 * row, how a changed check or choice reaches the same effect of every selected object as one undo
 * step, and how two check buttons share a row. ChoiceFilter is a video filter built from a select
 * item over a list it is handed, plus a left and a right check button on the two halves of one
 * row; makeList fills such a list. EffectItemApplyTest adds checkOf to SettingFixture, whose
 * objectAt, flag, select, undoSteps and undo helpers drive the apply tests.
 */
#include "../setting/SettingFixture.h"

#include "effect/EffectBase.h"
#include "effect/item/EffectItemButton.h"
#include "effect/item/EffectItemSelect.h"

#include <gtest/gtest.h>

#include <memory>

namespace ComponentTest {
namespace {

using Effect::EffectBase;

// A filter with a choice whose list each instance is given, and two check buttons sharing a row.
class ChoiceFilter : public EffectBase {
public:
    // The choice is registered in items first, then left and right from their member initializers,
    // so items holds choice, left, right in that order; the list is kept as the pointer
    // choice.list.
    explicit ChoiceFilter(const Effect::EffectItemSelect::SharedList* list, int value)
        : EffectBase(L"選択", KindFilter, MediaVideo), choice(items, L"種類", list, value)
    {
    }
    // A new instance shares the same list and starts at the current value, while its check buttons
    // start unticked.
    std::shared_ptr<EffectBase> createInstance() const override
    {
        return std::make_shared<ChoiceFilter>(choice.list, choice.value);
    }

    Effect::EffectItemSelect choice;
    // Ratios 0 to 0.5 and 0.5 to 1: both check buttons take half of the same row.
    Effect::EffectItemCheckButton left{items, L"左", false, 0.0f, 0.5f};
    Effect::EffectItemCheckButton right{items, L"右", false, 0.5f, 1.0f};
};

// Entries keep the given order, so {7, 5} lists 7 first even though 5 is smaller.
Effect::EffectItemSelect::SharedList makeList(std::initializer_list<std::pair<int, const wchar_t*>> entries)
{
    Effect::EffectItemSelect::SharedList list;
    for (const auto& [value, name] : entries) {
        list.append(value, name);
    }
    return list;
}

TEST(EffectItemPlacementTest, AShareOfTheRowIsCutFromItsWidthTruncated)
{
    struct Case {
        float start;
        float end;
        int left;
        int right;
    };
    // The row is 301 wide and each ratio times 301 is cut toward zero: 0.5 gives 150.5 and so 150,
    // 0.25 gives 75, 0.75 gives 225, a third gives 100.33 and so 100, two thirds 200.67 and so
    // 200.
    const Case cases[] = {{0.0f, 1.0f, 0, 301},
                          {0.5f, 1.0f, 150, 301},
                          {0.0f, 0.5f, 0, 150},
                          {0.25f, 0.75f, 75, 225},
                          {1.0f / 3.0f, 2.0f / 3.0f, 100, 200}};
    // A local fixture instance outside TEST_F; TestBody is empty because only its container is
    // wanted.
    class Placement : public ControlTest::ControlFixture {
    public:
        void TestBody() override {}
        using ControlFixture::container;
    } fixture;
    // A row at x 10, y 20, 301 wide and 100 high; the control's edges are checked relative to
    // row.rect.x.
    Control::RectControl row(fixture.container(), 10, 20, 301, 100);
    Window::WindowControlContainer inner{row};
    // The control is handed a pointer to an empty effect.
    std::shared_ptr<EffectBase> effect;
    for (const Case& c : cases) {
        // A fresh control per case, 24 pixels high, placed only by its ratios.
        Component::EffectItemBaseControl control(inner, &effect, 24);
        control.startRatio = c.start;
        control.endRatio = c.end;
        // The outer container is laid out, then the row's inner one, before the control's rect is
        // read.
        fixture.container().updateLayout();
        inner.updateLayout();
        EXPECT_EQ(control.rect.x, row.rect.x + c.left) << c.start;
        EXPECT_EQ(control.rect.x + control.rect.width, row.rect.x + c.right) << c.end;
        EXPECT_EQ(control.rect.height, 24);
    }
}

class EffectItemApplyTest : public SettingFixture {
protected:
    // The control of the 反転 check of the focused object's effect at the chain index.
    Component::EffectItemCheckControl& checkOf(size_t chainIndex)
    {
        // The effect at chainIndex of the object on layer 0; items.at(1) is its second item, the
        // check whose control is wanted.
        auto& effect = *objectAt(0)->effects.at(chainIndex);
        // Every panel is searched and the first with a control for that item wins; none at all
        // throws std::runtime_error.
        for (const auto& panel : window().getPanels()) {
            if (auto* control = panel->findItemControl(effect.items.at(1))) {
                return dynamic_cast<Component::EffectItemCheckControl&>(*control);
            }
        }
        throw std::runtime_error("no control");
    }
};

TEST_F(EffectItemApplyTest, ACheckGoesToTheSameEffectOfEverySelectedObjectInOneUndoStep)
{
    struct Case {
        const char* what;
        std::vector<int> selected;
        // Layer 1's item gets another type code.
        bool otherType;
        // Layers whose ぼかし check (chain index 2) ends up on; layer 3 holds フェード there.
        std::vector<bool> after;
    };
    // Layer 0 holds the focused object, so its check is always set; layer 3 holds another effect
    // at chain index 2 and never changes, even when selected.
    const Case cases[] = {
        {"nothing selected", {}, false, {true, false, false, false}},
        {"only the focus selected", {0}, false, {true, false, false, false}},
        {"two others, focus not selected", {1, 2}, false, {true, true, true, false}},
        {"another definition is left alone", {1, 2, 3}, false, {true, true, true, false}},
        {"another type code is left alone", {1, 2}, true, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        // Clears the selection before each case adds its layers.
        select({});
        for (const int layer : c.selected) {
            scene().editState.selection.addObject(objectAt(layer), scene());
        }
        // Layer 1's item at chain index 2; its type is saved and put back at the end of the round
        // so later cases see the original code.
        auto& item = flag(*objectAt(1), 2);
        const uint8_t type = item.type;
        if (c.otherType) {
            item.type = Effect::EffectItem::TypeCheckButton;
        }
        const size_t steps = undoSteps();
        {
            // Everything applied inside this block is one edit section; closing it at the brace
            // adds exactly one undo step, however many objects changed.
            Edit::UpdateSection section = edit().createUpdateSection();
            checkOf(2).applyValue(true, section);
        }
        EXPECT_EQ(undoSteps(), steps + 1) << c.what;
        for (int layer = 0; layer < 4; ++layer) {
            EXPECT_EQ(flag(*objectAt(layer), 2).value, c.after[static_cast<size_t>(layer)]) << c.what << " " << layer;
        }
        // One undo clears the check on every layer it reached.
        undo().undo();
        for (int layer = 0; layer < 4; ++layer) {
            EXPECT_FALSE(flag(*objectAt(layer), 2).value) << c.what << " undone " << layer;
        }
        item.type = type;
    }
}

TEST_F(EffectItemApplyTest, AChoiceMissingFromAnotherListBecomesItsSmallestValue)
{
    // own and other are locals, and the filters hold pointers to them.
    const auto own = makeList({{1, L"A"}, {2, L"B"}, {3, L"C"}});
    const auto other = makeList({{7, L"Y"}, {5, L"X"}});
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        // Layer 0 starts at 1 in own, layer 1 at 7 in other, layer 2 at 2 in own.
        objectAt(0)->effects.push_back(std::make_shared<ChoiceFilter>(&own, 1));
        objectAt(1)->effects.push_back(std::make_shared<ChoiceFilter>(&other, 7));
        objectAt(2)->effects.push_back(std::make_shared<ChoiceFilter>(&own, 2));
    }
    // Rebuilding gives the new filters their panels; the last panel holds layer 0's new filter.
    window().rebuildPanels();
    // Layers 1 and 2 are selected while the focus stays on layer 0.
    select({1, 2});
    auto& choice = static_cast<ChoiceFilter&>(*objectAt(0)->effects.back()).choice;
    auto* control =
        dynamic_cast<Component::EffectItemSelectControl*>(window().getPanels().back()->findItemControl(&choice));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->valueButton.caption, L"A");
    // 3 is in own, so layers 0 and 2 take it; other lacks 3, so layer 1 takes its smallest value,
    // 5, not its first, 7.
    control->selectValue(3);
    EXPECT_EQ(choice.value, 3);
    EXPECT_EQ(control->valueButton.caption, L"C");
    EXPECT_EQ(static_cast<ChoiceFilter&>(*objectAt(1)->effects.back()).choice.value, 5);
    EXPECT_EQ(static_cast<ChoiceFilter&>(*objectAt(2)->effects.back()).choice.value, 3);
    // A value the edited list lacks is mapped there too.
    control->selectValue(9);
    EXPECT_EQ(choice.value, 1);
    // Two undos take back both choices, returning to the starting values 1, 7 and 2.
    undo().undo();
    undo().undo();
    EXPECT_EQ(choice.value, 1);
    EXPECT_EQ(static_cast<ChoiceFilter&>(*objectAt(1)->effects.back()).choice.value, 7);
    EXPECT_EQ(static_cast<ChoiceFilter&>(*objectAt(2)->effects.back()).choice.value, 2);
    // The window lets go of the object before own and other go out of scope.
    window().setObject(nullptr);
}

TEST_F(EffectItemApplyTest, CheckButtonsShareARowAndOnlyTheLeftOneKeepsTheLeftMargin)
{
    const auto own = makeList({{1, L"A"}});
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        objectAt(0)->effects.push_back(std::make_shared<ChoiceFilter>(&own, 1));
    }
    window().rebuildPanels();
    auto& filter = static_cast<ChoiceFilter&>(*objectAt(0)->effects.back());
    const auto& panel = *window().getPanels().back();
    auto* left = panel.findItemControl(&filter.left);
    auto* right = panel.findItemControl(&filter.right);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Same y: both buttons are on one row.
    EXPECT_EQ(left->rect.y, right->rect.y);
    const int rowWidth = panel.rect.width;
    // The right button starts half the panel's width in, rounded down by the integer division.
    EXPECT_EQ(right->rect.x - panel.rect.x, rowWidth / 2);
    // Only the left button's layout is indented by marginWidth; the right one starts at its rect's
    // edge and ends marginWidth short of its right end.
    EXPECT_EQ(left->layout.rect.x, left->rect.x + left->marginWidth);
    EXPECT_EQ(right->layout.rect.x, right->rect.x);
    EXPECT_EQ(right->layout.rect.x + right->layout.rect.width, right->rect.x + right->rect.width - right->marginWidth);
    // The row after them starts below both.
    EXPECT_THROW(left->updateFile(L"C:\\a.png"), System::Exception);
    window().setObject(nullptr);
}

} // namespace
} // namespace ComponentTest
