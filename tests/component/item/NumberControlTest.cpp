/*
 * Tests the number item control. It covers the paired slider width, which key value the control
 * shows for each section view mode and cursor section, sliders that follow the cursor, and a
 * real-pointer drag that edits every selected object while it happens yet leaves a single undo
 * step. The helpers numberControl and value reach a control and an effect's first item by
 * position, so they depend on the fixture's panel and effect layout.
 */
#include "../setting/SettingFixture.h"

#include "component/item/EffectItemNumberControl.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementCatalog.h"
#include "event/EventService.h"

#include <gtest/gtest.h>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

Component::EffectItemNumberControl& numberControl(size_t panelIndex, size_t item = 0)
{
    // Both at() calls throw std::out_of_range if the panel or item index is past the end.
    return dynamic_cast<Component::EffectItemNumberControl&>(
        *System::Singleton<Component::SettingComponent>::get().getPanels().at(panelIndex)->items.at(item));
}

Effect::EffectItemNumber& value(const Edit::Object& object, size_t effect)
{
    return object.effects.at(effect)->items.at(0)->to<Effect::EffectItemNumber>();
}

TEST(NumberControlTest, PairedSlidersShareWhatTheCaptionLeaves)
{
    struct Case {
        int width;
        int slider;
    };
    // The table shows the width growing by one per two pixels: 300 and 301 both give 93, and 302
    // gives 94. Every too-small width here, down to -50, gives 1.
    const Case cases[] = {{300, 93}, {301, 93}, {302, 94}, {112, 1}, {0, 1}, {-50, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Component::EffectItemNumberControl::pairedSliderWidth(c.width, 4, 100), c.slider) << c.width;
    }
}

using NumberSectionTest = SettingFixture;

TEST_F(NumberSectionTest, TheShownKeyValueFollowsTheSectionAndTheViewMode)
{
    struct Case {
        int mode;
        int values;
        int section;
        bool paired;
        int shown;
    };
    // Fields are mode, value count, section, paired and shown. {0,2,5} shows 1, so a section past
    // the last key is clamped. {2,3,2} shows 1, so in mode 2 the last section shows from its start
    // key.
    const Case cases[] = {
        {1, 2, 0, true, 0},  {1, 3, 1, false, 1}, {1, 3, 2, false, 2}, {2, 4, 2, true, 2},
        {2, 3, 1, true, 1},  {2, 3, 2, true, 1},  {0, 3, 1, false, 1}, {0, 3, 2, false, 2},
        {2, 1, 0, false, 0}, {0, 2, 5, false, 1}, {3, 2, 0, false, 0}, {2, 2, 1, true, 0},
    };
    auto& control = numberControl(1);
    for (const Case& c : cases) {
        window().settings.sectionViewMode = c.mode;
        window().sectionIndex = c.section;
        // valueCount is written directly with no rebuild, so only isPaired and getShownSection are
        // checked here, not the drawn sliders.
        control.valueCount = c.values;
        EXPECT_EQ(control.isPaired(), c.paired) << c.mode << " " << c.values;
        EXPECT_EQ(control.getShownSection(), c.shown) << c.mode << " " << c.values << " " << c.section;
    }
}

TEST_F(NumberSectionTest, TheSlidersShowTheSectionUnderTheCursor)
{
    // Three key values: 1, 5, 2 at 0, +40 and the end.
    const auto focus = objectAt(0);
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        // The point at 40 splits the object into two sections. The stored values are ten times the
        // shown ones.
        focus->points = {40};
        value(*focus, 2).values = {10, 50, 20};
    }
    window().settings.sectionViewMode = 2;
    window().rebuildPanels();
    auto* control = &numberControl(1);
    EXPECT_TRUE(control->endSlider.visible);
    EXPECT_DOUBLE_EQ(control->startSlider.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(control->endSlider.getValue(), 5.0);
    EXPECT_TRUE(control->startSlider.leftMark);
    // The cursor in the second section, first half: mode 2 shows 5 and 2, mode 0 the value 5.
    edit().getFocus().setCursorFrame(50);
    // Frame 50 falls in the second section, so the shown index is 1.
    EXPECT_EQ(control->shownIndex, 1);
    EXPECT_DOUBLE_EQ(control->startSlider.getValue(), 5.0);
    EXPECT_DOUBLE_EQ(control->endSlider.getValue(), 2.0);
    EXPECT_TRUE(control->endSlider.rightMark);
    // A view mode change takes effect through a rebuild, and the control is fetched again
    // afterwards.
    window().settings.sectionViewMode = 0;
    window().rebuildPanels();
    control = &numberControl(1);
    EXPECT_FALSE(control->endSlider.visible);
    EXPECT_DOUBLE_EQ(control->startSlider.getValue(), 5.0);
    // Second half: the end point.
    edit().getFocus().setCursorFrame(90);
    EXPECT_EQ(control->shownIndex, 2);
    EXPECT_DOUBLE_EQ(control->startSlider.getValue(), 2.0);
}

class RealInputNumberControlTest : public SettingFixture {
protected:
    // Brings the main window to the front and pumps messages so that synthetic pointer input
    // reaches it.
    RealInputNumberControlTest()
    {
        RealInput::bringToFront(mainWindow());
        RealInput::pump(50);
    }
};

TEST_F(RealInputNumberControlTest, ASliderDragChangesEverySelectedObjectLiveAndIsOneUndoStep)
{
    // Objects 1, 2 and 3 are selected, with object 0 focused.
    select({1, 2, 3});
    // Layer 2 uses another movement: it keeps its values.
    value(*objectAt(2), 2).movement = &Effect::findMovement(L"瞬間移動");
    // Counts ObjectChanged events. The local Listener subclass only makes the protected
    // addListener reachable.
    int contentChanges = 0;
    struct Listener : Event::EventInstance {
        explicit Listener(Event::EventService& events) : EventInstance(events) {}
        using EventInstance::addListener;
    } listener{System::Singleton<Event::EventService>::get()};
    listener.addListener<Event::ListenerType::ObjectChanged>([&](const auto&) { ++contentChanges; });

    auto& control = numberControl(1);
    ASSERT_TRUE(control.endSlider.visible);
    const size_t steps = undoSteps();
    const auto& button = control.startSlider.button;
    const POINT start = centreOf(button);
    RealInput::moveTo(start);
    RealInput::pump(20);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::pump(20);
    // Ten moves of 8 pixels to the right with the button held, pumping messages after each move.
    for (int step = 1; step <= 10; ++step) {
        RealInput::moveTo({start.x + step * 8, start.y});
        RealInput::pump(20);
    }
    const double dragged = control.startSlider.getValue();
    EXPECT_GT(dragged, 1.0);
    // Each step went through an edit scope: the other windows were told during the drag.
    EXPECT_GT(contentChanges, 0);
    // Object 1 already holds the dragged value before the button is released, which shows the drag
    // edits it while it is in progress.
    EXPECT_DOUBLE_EQ(value(*objectAt(1), 2).getKeyValue(0), dragged);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_DOUBLE_EQ(value(*objectAt(layer), 2).getKeyValue(0), dragged) << layer;
        EXPECT_DOUBLE_EQ(value(*objectAt(layer), 2).getKeyValue(1), 2.0) << layer;
    }
    // Object 2, with the other movement, keeps its start value of 1.0.
    EXPECT_DOUBLE_EQ(value(*objectAt(2), 2).getKeyValue(0), 1.0);
    // Layer 3 holds フェード at that place.
    EXPECT_DOUBLE_EQ(value(*objectAt(3), 2).getKeyValue(0), 1.0);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_DOUBLE_EQ(value(*objectAt(layer), 2).getKeyValue(0), 1.0) << layer;
    }
    // After the undo, no undo group may still be open from the drag.
    EXPECT_FALSE(undo().isGroupOpen());
}

} // namespace
} // namespace ComponentTest
