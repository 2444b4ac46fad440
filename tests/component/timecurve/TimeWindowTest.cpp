/*
 * Drives the docked time-curve window with real mouse input. The fixture appends a CurveFilter to
 * object 0, docks the window beside the setting window and binds it to the filter's 強さ.
 * Context-menu choices go through the PopupMenu chooser seam, which returns the command whose
 * caption matches, and preset dialogs are answered by DialogDriver steps. Most tests check the
 * item's stored curve, the anchors the control shows and the undo step count. They often undo at
 * the end so later steps start from the fixture's curve.
 */
#include "../setting/SettingFixture.h"

#include "../../dialog/RealKeys.h"
#include "../../window/MenuItems.h"
#include "component/item/EffectItemNumberControl.h"
#include "component/timecurve/EffectTimeSettingComponent.h"
#include "component/timecurve/TimeCurveMath.h"
#include "dialog/DialogTemplate.h"
#include "edit/EditCommand.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementCatalog.h"
#include "effect/movement/MovementParams.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

namespace ComponentTest {
namespace {

using Support::DialogDriver;
using WindowTest::RealInput;

// A filter whose 強さ runs through a time curve with a middle point.
class CurveFilter : public Effect::EffectBase {
public:
    CurveFilter() : EffectBase(L"曲線", KindFilter, MediaVideo)
    {
        // The time-controlled movement is what makes applyEasing read the curve below.
        strength.movement = &Effect::findMovement(L"直線移動(時間制御)");
        // Three anchors with 0.1 diagonal handles and a middle point at (0.5, 0.5), so the curve
        // is a straight line and applyEasing(0.5) gives 0.5.
        strength.curve = {0, 0, 0.1, 0.1, 0.5, 0.5, 0.1, 0.1, 1, 1, 0.1, 0.1};
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<CurveFilter>(); }

    Effect::EffectItemNumber strength{items, L"強さ", 0, 0, 100, 0.1};
    // This item has no movement set here. The movement-menu test gives it one to see whether the
    // window rebinds.
    Effect::EffectItemNumber plain{items, L"幅", 0, 0, 100, 0.1};
};

// The setting window over the left 45 %, a curve filter at the end of object 0's chain, and the
// time-curve window docked over the rest, bound to the filter's 強さ.
class TimeWindowFixture : public SettingFixture {
protected:
    TimeWindowFixture()
    {
        {
            // The filter is added inside an update section, whose closing completes the edit
            // before the panels are rebuilt.
            Edit::UpdateSection section = edit().createUpdateSection();
            objectAt(0)->effects.push_back(filter);
        }
        // The setting window ends at 0.45 and the time window starts there, so they share the main
        // window side by side.
        window().layout.right = 0.45f;
        window().rebuildPanels();
        // The holder creates the singleton. The destructor resets it before the base fixture tears
        // down.
        timeHolder_.emplace();
        Component::EffectTimeSettingComponent& time = timeWindow();
        time.layout.area = 1;
        time.layout.left = 0.45f;
        time.layout.top = 0.0f;
        time.layout.right = 1.0f;
        time.layout.bottom = 1.0f;
        time.setVisible(true);
        service().updateLayout();
        // Binding happens after updateLayout, so the control has its rect and box when the tests
        // read them.
        time.selectTarget(objectAt(0), &filter->strength);
        // Real mouse input only reaches the window when it is in front.
        RealInput::bringToFront(mainWindow());
    }
    ~TimeWindowFixture() override { timeHolder_.reset(); }

    static Component::EffectTimeSettingComponent& timeWindow()
    {
        return System::Singleton<Component::EffectTimeSettingComponent>::get();
    }
    static Component::EffectTimeSettingControl& curve() { return timeWindow().curve; }
    // Curve position (x, y) on the screen.
    POINT curvePoint(double x, double y)
    {
        const auto& control = curve();
        // The box sits 10 pixels inside the control's rect and y grows upward. For example, y 1
        // maps to rect.y + 10 and y 0 to the box's bottom edge.
        return screenPoint(control.rect.x + static_cast<int>(std::lround(control.box.width * x)) + 10,
                           control.rect.y + static_cast<int>(std::lround((1 - y) * control.box.height)) + 10);
    }
    // Opens the curve's context menu at the curve position and picks the caption.
    void chooseFromCurveMenu(double x, double y, const wchar_t* caption, bool* greyed = nullptr)
    {
        // The seam is installed only for this call's lifetime, so only menus opened inside it are
        // answered.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
                const int32_t id = WindowTest::findCommand(menu, caption);
                // The greyed state is read from the menu before the chooser returns the command.
                if (greyed != nullptr) {
                    *greyed = (::GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0;
                }
                return id;
            });
        const POINT point = curvePoint(x, y);
        // The hover follows mouse moves: come from beside the point.
        RealInput::moveTo({point.x + 30, point.y + 30});
        RealInput::pump(30);
        RealInput::moveTo(point);
        RealInput::pump(30);
        // A right press and release at the point opens the context menu under the hovered part.
        RealInput::clickAt(point, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        RealInput::pump(50);
    }

    std::shared_ptr<CurveFilter> filter = std::make_shared<CurveFilter>();
    std::optional<System::SingletonHolder<Component::EffectTimeSettingComponent>> timeHolder_;
};

using RealInputTimeWindowTest = TimeWindowFixture;

TEST_F(RealInputTimeWindowTest, DraggingTheMiddlePointIsOneUndoStepAndChangesTheMovement)
{
    ASSERT_TRUE(curve().isBound());
    // The title is built from the effect name, the item name and the movement name.
    EXPECT_EQ(timeWindow().title.titleText.text, L"曲線 [強さ] 直線移動(時間制御)");
    ASSERT_EQ(curve().anchors.size(), 3u);
    // Halfway through the object the straight three-point curve gives 0.5.
    EXPECT_NEAR(filter->strength.applyEasing(0.5), 0.5, 1e-6);
    const size_t steps = undoSteps();
    const POINT from = curvePoint(0.5, 0.5);
    RealInput::moveTo(from);
    RealInput::pump(30);
    ASSERT_EQ(curve().hover.part, Component::TimeCurve::Part::MiddlePoint);
    // A quarter of the box height upward. With a 200 pixel box that is 50 pixels, and the point's
    // y becomes 0.75.
    const int up = curve().box.height / 4;
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    // An intermediate move, so the drag sees motion before the release.
    RealInput::moveTo({from.x, from.y - up / 2});
    RealInput::moveTo({from.x, from.y - up});
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(50);
    // Still three anchors. Index 4 is the middle x and index 5 the middle y.
    ASSERT_EQ(filter->strength.curve.size(), 12u);
    const double y = 0.5 + static_cast<double>(up) / curve().box.height;
    EXPECT_NEAR(filter->strength.curve[5], y, 1e-9);
    EXPECT_EQ(filter->strength.curve[4], 0.5);
    // The effect framework applies the new curve: the middle point's height at its time.
    EXPECT_NEAR(filter->strength.applyEasing(0.5), y, 1e-6);
    // The press, the moves and the release make a single undo step.
    EXPECT_EQ(undoSteps(), steps + 1);
    // Leaving the curve clears the highlight.
    EXPECT_NE(curve().hover.part, Component::TimeCurve::Part::None);
    RealInput::moveTo(screenPoint(60, 200));
    RealInput::pump(50);
    EXPECT_EQ(curve().hover.part, Component::TimeCurve::Part::None);
    undo().undo();
    // Undo restores the item's stored curve first. The line below checks that the control's
    // anchors follow.
    EXPECT_EQ(filter->strength.curve[5], 0.5);
    // The closing edit brings the undone curve back into the window.
    EXPECT_EQ(curve().anchors[1].y, 0.5);
}

TEST_F(RealInputTimeWindowTest, PointsAreAddedDeletedCopiedAndPasted)
{
    bool greyed = false;
    // Over an end point the delete entry is greyed.
    chooseFromCurveMenu(0.0, 0.0, L"制御点を削除", &greyed);
    EXPECT_TRUE(greyed);
    EXPECT_EQ(curve().anchors.size(), 3u);

    // Before any copy, paste gives the straight curve: stored empty.
    chooseFromCurveMenu(0.3, 0.8, L"貼り付け");
    EXPECT_TRUE(filter->strength.curve.empty());
    ASSERT_EQ(curve().anchors.size(), 2u);

    chooseFromCurveMenu(0.25, 0.75, L"制御点を追加");
    ASSERT_EQ(filter->strength.curve.size(), 12u);
    // The 0.01 tolerance allows for pixel rounding of the click position.
    EXPECT_NEAR(filter->strength.curve[4], 0.25, 0.01);
    EXPECT_NEAR(filter->strength.curve[5], 0.75, 0.01);
    chooseFromCurveMenu(0.25, 0.75, L"コピー");
    const std::vector<double> copied = filter->strength.curve;

    chooseFromCurveMenu(0.25, 0.75, L"制御点を削除", &greyed);
    EXPECT_FALSE(greyed);
    EXPECT_TRUE(filter->strength.curve.empty());
    // Pasting at another place gives exactly the copied values, so the paste position does not
    // move the curve.
    chooseFromCurveMenu(0.6, 0.2, L"貼り付け");
    EXPECT_EQ(filter->strength.curve, copied);
    // Undoing the paste removes one step and brings back the empty curve.
    const size_t steps = undoSteps();
    undo().undo();
    EXPECT_TRUE(filter->strength.curve.empty());
    EXPECT_EQ(undoSteps(), steps - 1);
}

TEST_F(RealInputTimeWindowTest, ASavedPresetChosenAgainRestoresTheCurve)
{
    // Cleared so no message box from an earlier test is counted.
    Support::MessageBoxRecorder::instance().reset();
    const std::vector<double> saved = filter->strength.curve;
    // Each step answers one dialog in turn. The save takes one step, naming the preset "arch".
    DialogDriver driver({[](HWND dialog) {
        EXPECT_EQ(DialogTest::windowText(dialog), L"プリセットを作成 - 時間制御");
        DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").at(0), L"arch");
        DialogTest::clickWindow(DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId));
    }});
    timeWindow().savePreset();
    EXPECT_EQ(driver.getStepCount(), 1u);
    // Pasting with nothing copied empties the curve, so loading the preset has a visible effect.
    chooseFromCurveMenu(0.5, 0.5, L"貼り付け");
    ASSERT_TRUE(filter->strength.curve.empty());

    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
        Window::PopupMenu::chooser(), [](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"arch"); });
    // The preset menu lists saved names, and the chooser picks "arch".
    timeWindow().showPresetMenu();
    EXPECT_EQ(filter->strength.curve, saved);
    EXPECT_EQ(curve().getControlPoints(), saved);

    // A name that could leave the preset folder is refused and the dialog comes back.
    const size_t files = std::distance(std::filesystem::directory_iterator(install_.data() / L"Default"),
                                       std::filesystem::directory_iterator());
    // The first dialog gets a name containing a parent-folder step. The second, shown again after
    // the refusal, is cancelled.
    DialogDriver refused({[](HWND dialog) {
                              DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").at(0), L"..\\out");
                              DialogTest::clickWindow(DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId));
                          },
                          [](HWND dialog) { DialogDriver::command(dialog, IDCANCEL); }});
    timeWindow().savePreset();
    // Two steps mean the dialog appeared twice.
    EXPECT_EQ(refused.getStepCount(), 2u);
    // The refused and cancelled save leaves the folder's file count as it was.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install_.data() / L"Default"),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(files));
}

TEST_F(RealInputTimeWindowTest, ATimeControlledMovementChosenInARowBindsTheWindowWhileTheOptionIsOn)
{
    // Opens the movement menu on the 幅 row and picks the named movement through the seam.
    const auto choose = [this](const wchar_t* movement) {
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(),
            [movement](HMENU menu, POINT) { return WindowTest::findCommand(menu, movement); });
        // The last panel holds the filter appended at the end of object 0's chain.
        auto& row = dynamic_cast<Component::EffectItemNumberControl&>(
            *window().getPanels().back()->findItemControl(&filter->plain));
        row.showMovementMenu();
    };
    // With the option off, choosing a time-controlled movement leaves the window bound to 強さ.
    timeWindow().showWindowTargetMovement = 0;
    choose(L"直線移動(時間制御)");
    EXPECT_TRUE(filter->plain.movement->timeControl);
    EXPECT_EQ(curve().target.item, &filter->strength);
    // The ASSERT makes sure the second half starts with 幅 not time-controlled.
    undo().undo();
    ASSERT_FALSE(filter->plain.movement->timeControl);

    // With the option on, the same choice rebinds the window and retitles it for 幅.
    timeWindow().showWindowTargetMovement = 1;
    choose(L"直線移動(時間制御)");
    EXPECT_EQ(curve().target.item, &filter->plain);
    EXPECT_EQ(timeWindow().title.titleText.text, L"曲線 [幅] 直線移動(時間制御)");
}

TEST_F(RealInputTimeWindowTest, TheCursorLineShowsOnceBoundAndAPressOnEmptySpaceMovesTheCursor)
{
    const auto& control = curve();
    // The line runs through the margin above the box, where nothing else is drawn.
    const auto lineAt = [&](const WindowTest::ClientPicture& shot, double ratio) {
        // The line's x uses the same mapping as curvePoint. Its y is 4 pixels into the margin
        // above the box.
        const int x = control.rect.x + static_cast<int>(std::lround(control.box.width * ratio)) + 10;
        const int y = control.rect.y + 4;
        // A drawn vertical line makes its pixel differ from the one 3 pixels to the right.
        return shot.at(x, y) != shot.at(x + 3, y);
    };
    // The project's cursor is at frame 10 of the object's 0 to 99, and has not moved since.
    EXPECT_FLOAT_EQ(control.cursorRatio, 10.0f / 99.0f);
    EXPECT_TRUE(lineAt(picture(), 10.0 / 99.0));

    // Far from the middle point and its 0.1 handles, so the press lands on empty space.
    const POINT empty = curvePoint(0.8, 0.1);
    RealInput::moveTo(empty);
    RealInput::pump(30);
    ASSERT_EQ(control.hover.part, Component::TimeCurve::Part::None);
    RealInput::clickAt(empty);
    RealInput::pump(50);
    // Frame 79 of 0 to 99, within the pixel's rounding.
    const int frame = scene().editState.cursorFrame;
    EXPECT_NEAR(frame, 79, 1);
    const auto shot = picture();
    save(shot, L"time-curve-cursor.png");
    // The line is drawn at the new frame and no longer at frame 10.
    EXPECT_TRUE(lineAt(shot, frame / 99.0));
    EXPECT_FALSE(lineAt(shot, 10.0 / 99.0));
}

TEST_F(RealInputTimeWindowTest, ADraggedPointSnapsToTheCursorAndTheShownSections)
{
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        // Adding a section at frame 60 splits the object. points holds the split frames.
        objectAt(0)->addSection(60, nullptr);
    }
    ASSERT_EQ(objectAt(0)->points, std::vector<int>{60});
    // Values that travel as far in each part as the part is long put the section's position at
    // its time; the default values (all 0) travel nowhere and show no positions.
    ASSERT_EQ(filter->strength.resizeValueList(3), 3);
    filter->strength.setValue(0.0, 0);
    filter->strength.setValue(60.0, 1);
    filter->strength.setValue(99.0, 2);
    // Computed in float, the same way cursorRatio is, so the expected snap matches it exactly.
    const double cursor = 10.0f / 99.0f;
    const double point = 60.0 / 99.0;
    // Where the middle point is dropped: a curve position and a pixel offset from it; what it
    // keeps: a snapped coordinate, or none where it follows the mouse.
    struct Case {
        const char* name;
        int sectionTime;
        int sectionPosition;
        double x;
        double y;
        int offsetX;
        int offsetY;
        std::optional<double> snappedX;
        std::optional<double> snappedY;
    };
    // Snapping reaches the cursor from 3 or 5 pixels away but not from 12. Section times and
    // positions snap only while their display option is on.
    const Case cases[] = {
        {"beside the cursor", 0, 0, cursor, 0.5, 3, 0, cursor, {}},
        {"before the cursor", 0, 0, cursor, 0.5, -5, 0, cursor, {}},
        {"past 8 pixels from the cursor", 0, 0, cursor, 0.5, 12, 0, {}, {}},
        {"beside a shown section time", 1, 0, point, 0.5, -3, 0, point, {}},
        {"beside a hidden section time", 0, 0, point, 0.5, -3, 0, {}, {}},
        {"beside a shown section position", 0, 1, 0.3, point, 0, 4, {}, point},
        {"beside a hidden section position", 0, 0, 0.3, point, 0, 4, {}, {}},
        {"beside the top with positions shown", 0, 1, 0.3, 1.0, 0, 5, {}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timeWindow().displaySectionTime = c.sectionTime;
        timeWindow().displaySectionPosition = c.sectionPosition;
        // Each case approaches the middle point from 30 pixels off, so the hover is set before the
        // press.
        const POINT from = curvePoint(0.5, 0.5);
        RealInput::moveTo({from.x + 30, from.y + 30});
        RealInput::pump(30);
        RealInput::moveTo(from);
        RealInput::pump(30);
        ASSERT_EQ(curve().hover.part, Component::TimeCurve::Part::MiddlePoint);
        const POINT aim = curvePoint(c.x, c.y);
        const POINT to{aim.x + c.offsetX, aim.y + c.offsetY};
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        RealInput::moveTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
        RealInput::moveTo(to);
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::pump(50);
        ASSERT_EQ(filter->strength.curve.size(), 12u);
        // Where an unsnapped point would end up: the pixel offset divided by the box size, with y
        // flipped.
        const double followedX = 0.5 + static_cast<double>(to.x - from.x) / curve().box.width;
        const double followedY = 0.5 - static_cast<double>(to.y - from.y) / curve().box.height;
        EXPECT_NEAR(filter->strength.curve[4], c.snappedX.value_or(followedX), 1e-9);
        EXPECT_NEAR(filter->strength.curve[5], c.snappedY.value_or(followedY), 1e-9);
        // The picture is saved only when section times are drawn.
        if (c.sectionTime != 0) {
            save(picture(), L"time-curve-snap.png");
        }
        // Undo puts the middle point back at 0.5, so each case starts from the same curve.
        undo().undo();
        ASSERT_EQ(filter->strength.curve[4], 0.5);
    }
}

TEST_F(RealInputTimeWindowTest, DeletingTheObjectUnbindsAndTheScreenShowsTheCurve)
{
    save(picture(), L"time-curve-window.png");
    // The object is kept alive here so its layer can be read after the deletion.
    const std::shared_ptr<Edit::Object> bound = objectAt(0);
    select({0});
    Edit::EditCommand::deleteObject();
    // A deleted object's layer is -1. The window unbinds and its title falls back to 時間制御 alone.
    EXPECT_EQ(bound->layer, -1);
    EXPECT_FALSE(curve().isBound());
    EXPECT_EQ(timeWindow().title.titleText.text, L"時間制御");
}

} // namespace
} // namespace ComponentTest
