/*
 * Drives the fixture's setting window with real pointer and wheel input. It checks panel layout
 * and drawing, check edits across a multi-selection, drag reordering of filters, the header
 * toggles, scrolling, folding and the context-menu options. The tests also check how each change
 * lands in the undo history. Each input is followed by RealInput::pump so the window handles it
 * before the assertions read state or capture the client. Screenshots are saved by name, and some
 * tests compare their pixels.
 */
#include "SettingFixture.h"

#include "../../window/MenuItems.h"

#include "component/setting/SettingSection.h"
#include "effect/EffectBase.h"
#include "setting/Metric.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// They move the real pointer: the suite runs alone.
class RealInputSettingWindowTest : public SettingFixture {
protected:
    // The window is brought to the front so that the real clicks reach it, and the pump lets
    // activation settle.
    RealInputSettingWindowTest()
    {
        RealInput::bringToFront(mainWindow());
        RealInput::pump(50);
    }

    // Moves first and pumps so the window sees the pointer over the target before the press, then
    // pumps again so the click's handlers finish before the caller asserts.
    void click(POINT point)
    {
        RealInput::moveTo(point);
        RealInput::pump(20);
        RealInput::clickAt(point);
        RealInput::pump(50);
    }

    Component::EffectItemCheckControl& checkControl(size_t panelIndex, size_t item)
    {
        // dynamic_cast to a reference throws std::bad_cast if the item is not a check control.
        return dynamic_cast<Component::EffectItemCheckControl&>(*panel(panelIndex).items.at(item));
    }
};

TEST_F(RealInputSettingWindowTest, TheMediaPanelShowsTheOutputItemsAboveTheInputItems)
{
    const auto focus = objectAt(0);
    ASSERT_EQ(window().getObject(), focus);
    // Input and output share the first panel; the four filters follow in chain order.
    ASSERT_EQ(window().getPanels().size(), 5u);
    EXPECT_EQ(panel(0).header.title.text, L"画像ファイル [標準描画]");
    for (size_t i = 1; i < 5; ++i) {
        // Panel i shows effects[i + 1] because panel 0 holds both effects 0 and 1. Each panel
        // starts where the previous one ends, with no gap.
        EXPECT_EQ(panel(i).effect, focus->effects[i + 1]);
        EXPECT_EQ(panel(i).rect.y, panel(i - 1).rect.y + panel(i - 1).rect.height);
    }
    const auto& first = panel(0);
    // 値 and 反転 of the output, then 値, 反転 and the file row of the input.
    ASSERT_EQ(first.items.size(), 5u);
    // The output's items (effects[1]) come before the input's (effects[0]).
    const Effect::EffectItem* const order[] = {focus->effects[1]->items[0], focus->effects[1]->items[1],
                                               focus->effects[0]->items[0], focus->effects[0]->items[1],
                                               focus->effects[0]->items[2]};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(first.items[i]->getItem(), order[i]) << i;
        if (i > 0) {
            EXPECT_EQ(first.items[i]->rect.y, first.items[i - 1]->rect.y + first.items[i - 1]->rect.height) << i;
        }
    }
    // Enable, lock, clipping and camera stand from the right edge.
    const auto& header = first.header;
    ASSERT_TRUE(header.enableCheck && header.lockButton && header.clippingButton && header.cameraButton);
    EXPECT_GT(header.enableCheck->rect.x, header.lockButton->rect.x);
    EXPECT_GT(header.lockButton->rect.x, header.clippingButton->rect.x);
    EXPECT_GT(header.clippingButton->rect.x, header.cameraButton->rect.x);
    EXPECT_EQ(header.enableCheck->toolTipText, L"オブジェクトの表示・非表示");
    EXPECT_EQ(panel(1).header.enableCheck->toolTipText, L"フィルタ効果の有効・無効");
    EXPECT_FALSE(panel(1).header.clippingButton.has_value());

    const auto shot = picture();
    save(shot, L"setting-window-media-object.png");
    // The frame of the output's 反転 check box is drawn where its control is, on the row.
    const auto& box = checkControl(0, 1).check;
    const int middle = box.rect.y + box.rect.height / 2;
    // The box's left edge differs from its centre, and the centre has the Grouping colour, so the
    // frame is drawn at the control's own rectangle.
    EXPECT_NE(shot.at(box.rect.x, middle), shot.at(box.rect.x + box.rect.width / 2, middle));
    EXPECT_EQ(shot.at(box.rect.x + box.rect.width / 2, middle), ControlTest::styleColor("Grouping"));
}

TEST_F(RealInputSettingWindowTest, ACheckClickChangesEverySelectedObjectAndOneUndoRestoresThem)
{
    // All four layers are selected, but layer 3's effect 2 is a different effect from the focus
    // object's, so only layers 0 to 2 take the change.
    select({0, 1, 2, 3});
    const size_t steps = undoSteps();
    // One click on panel 1, which shows effects[2], writes all three objects as a single undo
    // step.
    click(centreOf(checkControl(1, 1).check));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(flag(*objectAt(layer), 2).value) << layer;
    }
    EXPECT_FALSE(flag(*objectAt(3), 2).value);
    EXPECT_TRUE(checkControl(1, 1).check.checked);
    EXPECT_EQ(undoSteps(), steps + 1);

    // The caption is part of the row: a click there toggles like the box, the same state for all.
    flag(*objectAt(1), 2).value = false;
    click(centreOf(checkControl(1, 1).caption));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_FALSE(flag(*objectAt(layer), 2).value) << layer;
    }
    EXPECT_EQ(undoSteps(), steps + 2);

    // Two undos take back both clicks; all four flags return to false, and layer 3 never changed.
    undo().undo();
    undo().undo();
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_FALSE(flag(*objectAt(layer), 2).value) << layer;
    }
}

TEST_F(RealInputSettingWindowTest, DraggingAFilterPanelPastThreeOthersIsOneUndoStep)
{
    const auto focus = objectAt(0);
    const std::vector<std::shared_ptr<Effect::EffectBase>> before = focus->effects;
    const size_t steps = undoSteps();
    const auto& dragged = panel(1);
    // Presses 30 pixels into the title and 8 pixels below the header top.
    const POINT start = screenPoint(dragged.header.title.rect.x + 30, dragged.header.rect.y + 8);
    RealInput::moveTo(start);
    RealInput::pump(20);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::pump(20);
    EXPECT_TRUE(dragged.selected);
    // The pointer moves down in 6-pixel steps to 10 pixels below the last panel, passing the three
    // filters after the dragged one.
    const int bottom = panel(4).rect.y + panel(4).rect.height + 10;
    for (int y = start.y; y <= screenPoint(0, bottom).y; y += 6) {
        RealInput::moveTo({start.x, y});
        RealInput::pump(15);
    }
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(50);

    // The dragged filter, effects[2], ends last; the input and output stay at 0 and 1.
    const std::vector<std::shared_ptr<Effect::EffectBase>> moved{before[0], before[1], before[3],
                                                                 before[4], before[5], before[2]};
    EXPECT_EQ(focus->effects, moved);
    EXPECT_EQ(panel(4).effect, before[2]);
    EXPECT_EQ(undoSteps(), steps + 1);
    // The drop clears the static selected effect.
    EXPECT_EQ(Component::EffectSetting::selectedEffect, nullptr);
    undo().undo();
    EXPECT_EQ(focus->effects, before);
    // Pumps so the panels are rebuilt after the undo before panel(1) is read.
    RealInput::pump(50);
    EXPECT_EQ(panel(1).effect, before[2]);
}

TEST_F(RealInputSettingWindowTest, APanelThatCannotMoveStaysUnselected)
{
    const auto focus = objectAt(0);
    const auto before = focus->effects;
    const auto& first = panel(0);
    // Panel 0 holds the input and output, which cannot move: the press does not select it, and a
    // 200-pixel drag leaves the effect order as it was.
    const POINT start = screenPoint(first.header.title.rect.x + 30, first.header.rect.y + 8);
    RealInput::moveTo(start);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::pump(20);
    EXPECT_FALSE(first.selected);
    for (int step = 1; step <= 10; ++step) {
        RealInput::moveTo({start.x, start.y + step * 20});
        RealInput::pump(15);
    }
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    EXPECT_EQ(focus->effects, before);
}

TEST_F(RealInputSettingWindowTest, TheCameraToggleClearsClippingAndTheOtherWayRound)
{
    const auto focus = objectAt(0);
    // The loaded object starts with the camera flag on.
    ASSERT_TRUE(focus->camera);
    // Turning clipping on turns the camera off; the later click shows the reverse.
    click(centreOf(*panel(0).header.clippingButton));
    EXPECT_TRUE(focus->clipping);
    EXPECT_FALSE(focus->camera);
    // The panels were rebuilt and show the new flags.
    EXPECT_TRUE(panel(0).header.clippingButton->checked);
    EXPECT_FALSE(panel(0).header.cameraButton->checked);

    click(centreOf(*panel(0).header.cameraButton));
    EXPECT_TRUE(focus->camera);
    EXPECT_FALSE(focus->clipping);
    EXPECT_FALSE(panel(0).header.clippingButton->checked);
    // A single undo reverts only the camera click, giving back clipping on and camera off.
    undo().undo();
    EXPECT_TRUE(focus->clipping);
    EXPECT_FALSE(focus->camera);
}

// The camera toggle takes the very first click on it, and its two states differ at a glance.
TEST_F(RealInputSettingWindowTest, TheCameraToggleTakesItsFirstClickAndLooksApartWhenOn)
{
    const auto focus = objectAt(0);
    ASSERT_TRUE(focus->camera);
    // The button's pixels with the pointer off the window, so that no hover colours them.
    const auto shotOf = [&](const wchar_t* name) {
        RECT frame{};
        ::GetWindowRect(mainWindow(), &frame);
        RealInput::moveTo({frame.right + 40, frame.bottom + 40});
        RealInput::pump(100);
        const WindowTest::ClientPicture shot = picture();
        save(shot, name);
        const Window::Rect& area = panel(0).header.cameraButton->clippedRect;
        std::vector<uint32_t> pixels;
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                pixels.push_back(shot.at(x, y));
            }
        }
        return pixels;
    };
    const std::vector<uint32_t> on = shotOf(L"setting-camera-toggle-on.png");
    // Straight from outside the window onto the button: no earlier move over it.
    RealInput::clickAt(centreOf(*panel(0).header.cameraButton));
    RealInput::pump(50);
    EXPECT_FALSE(focus->camera) << "the first click";
    EXPECT_FALSE(panel(0).header.cameraButton->checked);
    const std::vector<uint32_t> off = shotOf(L"setting-camera-toggle-off.png");
    ASSERT_EQ(on.size(), off.size());
    ASSERT_FALSE(on.empty());
    // Pixels that changed by more than a quarter of the range in some channel.
    size_t changed = 0;
    for (size_t i = 0; i < on.size(); ++i) {
        // Compares the bytes at shifts 0, 8 and 16, leaving the top byte out. The break counts a
        // pixel once even if several channels changed.
        for (const int shift : {0, 8, 16}) {
            const int a = static_cast<int>((on[i] >> shift) & 0xFF);
            const int b = static_cast<int>((off[i] >> shift) & 0xFF);
            if (std::abs(a - b) > 64) {
                ++changed;
                break;
            }
        }
    }
    // More than a fifth: for example, a button of 400 pixels needs at least 81 changed.
    EXPECT_GT(changed * 5, on.size()) << "a fifth of the button looks different";
}

TEST_F(RealInputSettingWindowTest, TheEnableAndLockButtonsSetTheEffectFlagsWithUndo)
{
    const auto focus = objectAt(0);
    click(centreOf(*panel(1).header.enableCheck));
    EXPECT_TRUE(focus->effects[2]->disabled);
    EXPECT_FALSE(panel(1).header.enableCheck->checked);
    // The input's lock covers its output.
    click(centreOf(*panel(0).header.lockButton));
    EXPECT_TRUE(focus->effects[0]->locked);
    EXPECT_TRUE(focus->effects[1]->locked);
    // Two undos revert the lock and then the disable.
    undo().undo();
    undo().undo();
    EXPECT_FALSE(focus->effects[2]->disabled);
    EXPECT_FALSE(focus->effects[0]->locked);
    EXPECT_TRUE(panel(1).header.enableCheck->checked);
}

TEST_F(RealInputSettingWindowTest, TheWheelAndARightDragScrollByTheirPixels)
{
    // The client is shrunk to 220 pixels high so that the content overflows.
    resizeClient(width, 220);
    const int row = Setting::Metric::SettingItemRowHeight;
    const int clientHeight = window().rect.height;
    const int margin = Component::settingBottomMargin(clientHeight, row);
    // The largest scroll is the content height plus the header and the bottom margin, minus the
    // client height. scrollTo clamps to this value below.
    const int largest = window().getTotalHeight() + window().getHeaderHeight() + margin - clientHeight;
    ASSERT_GT(largest, 2 * row + 30) << "the panels must not fit";
    EXPECT_EQ(window().getScrollPosition(), 0);

    const POINT over = centreOf(panel(1).header);
    RealInput::moveTo(over);
    RealInput::pump(20);
    // One wheel notch down scrolls two rows. Notches up stop at 0.
    RealInput::wheel(-WHEEL_DELTA);
    RealInput::pump(50);
    EXPECT_EQ(window().getScrollPosition(), 2 * row);
    RealInput::wheel(WHEEL_DELTA);
    RealInput::pump(50);
    EXPECT_EQ(window().getScrollPosition(), 0);
    RealInput::wheel(WHEEL_DELTA);
    RealInput::pump(50);
    EXPECT_EQ(window().getScrollPosition(), 0);

    // A right drag moves the content with the mouse: upwards by 30 pixels scrolls down by 30.
    const POINT pressed = centreOf(panel(0).header.title);
    RealInput::moveTo(pressed);
    RealInput::pump(20);
    RealInput::button(MOUSEEVENTF_RIGHTDOWN);
    // Six upward steps of 5 pixels add up to 30, which scrolls down by 30.
    for (int step = 1; step <= 6; ++step) {
        RealInput::moveTo({pressed.x, pressed.y - step * 5});
        RealInput::pump(15);
    }
    EXPECT_EQ(window().getScrollPosition(), 30);
    // The pointer ends 30 pixels below the press point, which would scroll to -30; the position is
    // clamped at 0.
    for (int step = 1; step <= 6; ++step) {
        RealInput::moveTo({pressed.x, pressed.y - 30 + step * 10});
        RealInput::pump(15);
    }
    RealInput::button(MOUSEEVENTF_RIGHTUP);
    RealInput::pump(30);
    EXPECT_EQ(window().getScrollPosition(), 0);

    // 100000 is clamped to the largest position.
    window().scrollTo(100000);
    EXPECT_EQ(window().getScrollPosition(), largest);
    save(picture(), L"setting-window-scrolled.png");
    // A new object scrolls back to the top; the same one keeps the position.
    window().setObject(objectAt(0));
    EXPECT_EQ(window().getScrollPosition(), largest);
    window().setObject(objectAt(1));
    EXPECT_EQ(window().getScrollPosition(), 0);
}

TEST_F(RealInputSettingWindowTest, FoldingAPanelHidesItsRowsMarksTheProjectAndMakesNoUndoStep)
{
    save(picture(), L"setting-window-unfolded.png");
    const size_t steps = undoSteps();
    // The modified flag is cleared so that isModified afterwards can only come from the fold.
    undo().setModified(false);
    const int unfolded = panel(1).rect.height;
    const int nextTop = panel(2).rect.y;
    click(centreOf(panel(1).header.foldButton));
    EXPECT_TRUE(objectAt(0)->effects[2]->folded);
    EXPECT_TRUE(panel(1).items.empty());
    EXPECT_EQ(panel(1).rect.height, panel(1).getHeaderHeight());
    // The next panel moves up by exactly the height of the hidden rows.
    EXPECT_EQ(panel(2).rect.y, nextTop - (unfolded - panel(1).getHeaderHeight()));
    EXPECT_TRUE(undo().isModified());
    EXPECT_EQ(undoSteps(), steps);
    // Folding the first panel hides both of its effects' rows.
    click(centreOf(panel(0).header.foldButton));
    EXPECT_TRUE(panel(0).items.empty());
    save(picture(), L"setting-window-folded.png");
    click(centreOf(panel(1).header.foldButton));
    EXPECT_FALSE(objectAt(0)->effects[2]->folded);
    // Unfolding brings back the filter's two rows.
    EXPECT_EQ(panel(1).items.size(), 2u);
}

TEST_F(RealInputSettingWindowTest, TheSectionOptionRebuildsThePanelsAndTellsTheOtherWindows)
{
    int changed = 0;
    // The local subclass exposes the protected addListener. The counter counts ObjectChanged
    // events that carry a null object.
    struct Listener : Event::EventInstance {
        explicit Listener(Event::EventService& events) : EventInstance(events) {}
        using EventInstance::addListener;
    } listener{System::Singleton<Event::EventService>::get()};
    listener.addListener<Event::ListenerType::ObjectChanged>([&](const auto& object) { changed += object ? 0 : 1; });
    const auto* before = &panel(1);
    {
        // While in scope, SeamInstall replaces the popup chooser with one that returns the command
        // found by its caption. procContextMenu therefore runs without a visible menu.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(),
            [](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"区間表示しない"); });
        window().procContextMenu(0, 0);
    }
    RealInput::pump(50);
    EXPECT_EQ(window().settings.sectionViewMode, 0);
    // A different panel address shows that the panels were rebuilt.
    EXPECT_NE(&panel(1), before);
    EXPECT_EQ(changed, 1);
    {
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(),
            [](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"スライダーの増減ボタンを表示"); });
        window().procContextMenu(0, 0);
    }
    EXPECT_EQ(window().settings.sliderButtonHidden, 1);
    // The slider button option sends no further null-object notice, so the counter stays at 1.
    EXPECT_EQ(changed, 1);
}

} // namespace
} // namespace ComponentTest
