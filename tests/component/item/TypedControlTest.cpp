/*
 * Tests the string, text and integer controls through a filter appended to object 0. Typing into
 * the string editor keeps an undo group open until the editor loses focus, which closes it as one
 * step. The text control picks up a same-length change to its item when it paints. One click on
 * the integer slider's plus button is a single undo step. The panels are scrolled before any
 * control is clicked with the real pointer.
 */
#include "../setting/SettingFixture.h"

#include "component/item/EffectItemTypedControls.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemText.h"
#include "setting/Metric.h"

#include <gtest/gtest.h>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// A filter with a one-line string, a text and a whole number.
class TypedFilter : public Effect::EffectBase {
public:
    TypedFilter() : EffectBase(L"文字", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TypedFilter>(); }

    Effect::EffectItemString name{items, L"名前", L"old"};
    Effect::EffectItemText text{items, L"本文", L"line"};
    Effect::EffectItemInteger count{items, L"個数", 3, 0, 10};
};

class RealInputTypedControlTest : public SettingFixture {
protected:
    // The filter is added inside an update section that ends before the panels are rebuilt, so its
    // rows exist before the window is brought to the front.
    RealInputTypedControlTest()
    {
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            objectAt(0)->effects.push_back(filter);
        }
        window().rebuildPanels();
        RealInput::bringToFront(mainWindow());
    }

    // The control must have exactly this type, or the reference cast throws std::bad_cast.
    template <typename Control> Control& control(const Effect::EffectItem& item)
    {
        return dynamic_cast<Control&>(*window().getPanels().back()->findItemControl(&item));
    }

    std::shared_ptr<TypedFilter> filter = std::make_shared<TypedFilter>();
};

TEST_F(RealInputTypedControlTest, TypingIntoAStringIsOneUndoStepPerSession)
{
    // The window reaches the bottom of its area, and an over-large offset scrolls to the end,
    // leaving an empty strip below the last panel for the click used later.
    window().layout.bottom = 1.0f;
    window().scrollTo(100000);
    auto& string = control<Component::EffectItemStringControl>(filter->name);
    EXPECT_EQ(string.edit.text, L"old");
    const size_t steps = undoSteps();
    const POINT inside = centreOf(string.edit);
    RealInput::moveTo(inside);
    RealInput::clickAt(inside);
    RealInput::pump(30);
    // End moves the caret past "old", so the letters are appended. Without Shift they arrive
    // lowercase, giving "oldabc".
    RealInput::pressKeys({}, VK_END);
    for (const WORD key : {'A', 'B', 'C'}) {
        RealInput::pressKeys({}, key);
        RealInput::pump(20);
    }
    EXPECT_EQ(filter->name.text, L"oldabc");
    EXPECT_TRUE(undo().isGroupOpen());
    // While the typing group is open, no step has been added.
    EXPECT_EQ(undoSteps(), steps) << "typing";
    // The session ends when the editor loses the focus.
    // The empty strip below the last panel.
    const POINT elsewhere = screenPoint(window().rect.x + 10, window().rect.y + window().rect.height - 4);
    RealInput::moveTo(elsewhere);
    RealInput::clickAt(elsewhere);
    RealInput::pump(30);
    EXPECT_FALSE(undo().isGroupOpen());
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_EQ(filter->name.text, L"old");
    RealInput::pump(30);
    // After the undo and a message pump, the editor's text shows the restored value.
    EXPECT_EQ(control<Component::EffectItemStringControl>(filter->name).edit.text, L"old");
}

TEST_F(RealInputTypedControlTest, TheTextFollowsAnEqualLengthChangeAndTheIntegerSliderIsOneStep)
{
    auto& text = control<Component::EffectItemTextControl>(filter->text);
    EXPECT_EQ(text.edit.text, L"line");
    // The text control is four setting rows tall.
    EXPECT_EQ(text.rect.height, 4 * Setting::Metric::SettingItemRowHeight);
    // The new text has the same length as the old one. It reaches the editor when procPaint runs,
    // with no rebuild.
    filter->text.text = L"LINE";
    text.procPaint();
    EXPECT_EQ(text.edit.text, L"LINE");

    window().scrollTo(100000);
    auto& integer = control<Component::EffectItemIntegerControl>(filter->count);
    EXPECT_DOUBLE_EQ(integer.slider.getValue(), 3.0);
    const size_t steps = undoSteps();
    ASSERT_TRUE(integer.slider.increment.visible);
    // A positive clipped height means the plus button lies inside the scrolled view, so the click
    // below lands on it.
    ASSERT_GT(integer.slider.increment.clippedRect.height, 0);
    const POINT plus = centreOf(integer.slider.increment);
    RealInput::moveTo(plus);
    RealInput::clickAt(plus);
    RealInput::pump(30);
    EXPECT_EQ(filter->count.value, 4);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_EQ(filter->count.value, 3);
}

} // namespace
} // namespace ComponentTest
