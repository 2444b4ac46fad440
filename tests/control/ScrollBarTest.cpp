/*
 * Checks ScrollBarControl's geometry, clamping and input handling. The fixture's callback records
 * each requested start and at once moves the window there, keeping its length and repainting, as
 * an owning control would. show sets the range and step before placing the window, because
 * setPosition clamps against them. The tests check thumb geometry, how setPosition and scrollTo
 * clamp, centring, bars made inside another bar, a picture, and arrows, paging, the wheel,
 * auto-repeat and thumb dragging with the real pointer.
 */
#include "ControlFixture.h"

#include "control/ScrollBarControl.h"
#include "media/VectorIcon.h"

#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// A vertical bar the height of the panel, whose owner follows every scroll at once.
class ScrollBarTest : public ControlFixture {
protected:
    ScrollBarTest()
    {
        // The window keeps its end - start span, so with range 0..99 and window 10..19 a request
        // for 200 ends at start 90.
        bar.scrollCallback = [this](Control::ScrollBarControl& scrolled, int newStart) {
            targets.push_back(newStart);
            scrolled.setPosition(newStart, newStart + (scrolled.end - scrolled.start));
            scrolled.procPaint();
        };
    }

    void show(int minimum, int maximum, int start, int end, int step = 1)
    {
        bar.minimum = minimum;
        bar.maximum = maximum;
        bar.step = step;
        bar.setPosition(start, end);
    }

    Control::ScrollBarControl bar{container(), 20, 0, 20};
    std::vector<int> targets;
};

TEST_F(ScrollBarTest, AnEmptyRangeShowsTheThumbOverTheWholeTrack)
{
    EXPECT_TRUE(bar.vertical);
    EXPECT_EQ(bar.firstArrow.icon, &Media::Icons::triangleUp);
    EXPECT_EQ(bar.secondArrow.icon, &Media::Icons::triangleDown);
    // An empty range gives ratios 0 and 1, so the thumb covers the whole track, overhanging 3
    // pixels at each end.
    show(0, 0, 0, 0);
    EXPECT_EQ(bar.startRatio, 0.0f);
    EXPECT_EQ(bar.endRatio, 1.0f);
    EXPECT_EQ(bar.arrowSize, 20);
    // The track is the height minus two 20-pixel arrows.
    EXPECT_EQ(bar.trackLength, bar.rect.height - 40);
    EXPECT_EQ(bar.thumbStart, -3.0f);
    EXPECT_EQ(bar.thumbEnd, float(bar.trackLength) + 3.0f);
    // The thumb's hit rectangle reaches 3 pixels past its span at both ends.
    EXPECT_EQ(bar.bar.thumbRect.y, bar.rect.y + 20 - 3);
    EXPECT_EQ(bar.bar.thumbRect.height, bar.trackLength + 7);
    EXPECT_EQ(bar.bar.thumbRect.width, 20);
}

TEST_F(ScrollBarTest, PositionsAndScrollTargetsAreClampedIntoTheRange)
{
    struct Case {
        int start, end;
        int wantStart, wantEnd;
    };
    // Range 0..99.
    for (const Case& c : {Case{10, 19, 10, 19}, Case{-5, 4, 0, 4}, Case{120, 130, 99, 99}, Case{50, 20, 50, 50},
                          Case{95, 110, 95, 99}}) {
        show(0, 99, c.start, c.end);
        EXPECT_EQ(bar.start, c.wantStart) << c.start << "," << c.end;
        EXPECT_EQ(bar.end, c.wantEnd) << c.start << "," << c.end;
    }

    struct Scroll {
        int position;
        std::vector<int> targets;
    };
    // The window spans 9, so targets clamp to 0..90. A request equal to the current start (10)
    // calls nothing.
    for (const Scroll& s : {Scroll{30, {30}}, Scroll{-10, {0}}, Scroll{200, {90}}, Scroll{10, {}}, Scroll{95, {90}}}) {
        show(0, 99, 10, 19);
        targets.clear();
        bar.scrollTo(s.position);
        EXPECT_EQ(targets, s.targets) << s.position;
    }
}

TEST_F(ScrollBarTest, CentringPlacesTheWindowAroundTheRatio)
{
    show(0, 99, 0, 9);
    // round(100 x 0.5 - 9 / 2) = round(45.5).
    bar.setCenterRatio(0.5f);
    EXPECT_EQ(bar.start, 46);
    EXPECT_EQ(bar.end, 55);
    // 100 - 4.5 = 95.5 is past the last start, 90, and clamps to it; ratio 0 clamps a negative
    // start to 0.
    bar.setCenterRatio(1.0f);
    EXPECT_EQ(bar.start, 90);
    bar.setCenterRatio(0.0f);
    EXPECT_EQ(bar.start, 0);
    // A window as large as the range stays.
    show(0, 9, 0, 9);
    bar.setCenterRatio(0.7f);
    EXPECT_EQ(bar.start, 0);
}

TEST_F(ScrollBarTest, FixedBarsHaveNoIconsAndShortBarsNoArrows)
{
    // Bars made with a parent bar and four numbers. The first gets no arrow icon. The second is
    // horizontal, with left and play icons. The last gets no arrows, so its track is all 5 of its
    // pixels.
    Control::ScrollBarControl fixed(bar, 0, 0, 20, 100);
    EXPECT_EQ(fixed.firstArrow.icon, nullptr);
    EXPECT_TRUE(fixed.vertical);
    Control::ScrollBarControl horizontal(bar, 0, 0, 0, 16);
    EXPECT_FALSE(horizontal.vertical);
    EXPECT_EQ(horizontal.firstArrow.icon, &Media::Icons::triangleLeft);
    EXPECT_EQ(horizontal.secondArrow.icon, &Media::Icons::play);
    Control::ScrollBarControl tiny(bar, 0, 0, 4, 5);
    EXPECT_TRUE(tiny.vertical);
    EXPECT_EQ(tiny.arrowSize, 0);
    EXPECT_EQ(tiny.trackLength, 5);
}

TEST_F(ScrollBarTest, APictureShowsTheThumbInTheBodyColourOverTheBackground)
{
    // Window 25..49 of 0..99: the thumb's middle is 3/8 down the track and 7/8 is below it; x + 1
    // lies in the side inset.
    show(0, 99, 25, 49);
    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-scrollbar.png");
    const int x = bar.rect.x;
    const int top = bar.rect.y + bar.arrowSize;
    // Thumb from a quarter to a half of the track, inset a fifth of the thickness.
    const int thumbMiddle = top + bar.trackLength * 3 / 8;
    EXPECT_EQ(shot.at(x + 10, thumbMiddle), styleColor("ButtonBody"));
    EXPECT_EQ(shot.at(x + 1, thumbMiddle), styleColor("Background"));
    EXPECT_EQ(shot.at(x + 10, top + bar.trackLength * 7 / 8), styleColor("Background"));
    // The unframed arrows show their icon in the body colour.
    EXPECT_EQ(shot.at(x + 10, bar.rect.y + 12), styleColor("ButtonBody"));
}

// They move the real pointer: the suite runs alone.
class RealInputScrollBarTest : public ScrollBarTest {
protected:
    RealInputScrollBarTest() { RealInput::bringToFront(mainWindow()); }

    void clickAt(int x, int y)
    {
        // Every click is a single one.
        RealInput::singleClickAt(screenPoint(x, y));
        // Lets the click's messages be handled before the next check.
        RealInput::pump(20);
    }
};

TEST_F(RealInputScrollBarTest, ArrowsStepPagingJumpsAWindowAndTheWheelSteps)
{
    // Step 3: the top arrow asks for 10 - 3 = 7 and the callback moves there, then the bottom
    // arrow asks for 7 + 3 = 10.
    show(0, 99, 10, 19, 3);
    clickAt(bar.rect.x + 10, bar.rect.y + 5);
    clickAt(bar.rect.x + 10, bar.rect.y + bar.rect.height - 5);
    EXPECT_EQ(targets, (std::vector<int>{7, 10}));
    // Below the thumb: the window starts at the old end; above it one window back.
    targets.clear();
    clickAt(bar.rect.x + 10, bar.rect.y + bar.arrowSize + bar.trackLength * 3 / 4);
    EXPECT_EQ(targets, std::vector<int>{19});
    // The window is now 19..28, so paging above asks for 19 - 9 = 10.
    clickAt(bar.rect.x + 10, bar.rect.y + bar.arrowSize + 2);
    EXPECT_EQ(targets, (std::vector<int>{19, 10}));
    // Paging back from the start asks for nothing.
    show(0, 99, 0, 9, 3);
    targets.clear();
    clickAt(bar.rect.x + 10, bar.rect.y + bar.arrowSize + 1);
    EXPECT_TRUE(targets.empty());

    show(0, 99, 30, 39, 3);
    RealInput::moveTo(screenPoint(bar.rect.x + 10, bar.rect.y + bar.rect.height / 2));
    RealInput::wheel(-120);
    EXPECT_EQ(targets, std::vector<int>{33});
    RealInput::wheelAfterPause(120);
    EXPECT_EQ(targets, (std::vector<int>{33, 30}));
}

TEST_F(RealInputScrollBarTest, AHeldArrowRepeatsAndTheThumbDragsInRangeUnits)
{
    show(0, 99, 50, 59);
    RealInput::moveTo(screenPoint(bar.rect.x + 10, bar.rect.y + bar.rect.height - 5));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    const auto& system = System::Singleton<Setting::SettingService>::get().system;
    // Waits the repeat delay, three repeat intervals and 100 ms more, so at least the first press
    // and repeats arrive; after release no more may come.
    RealInput::pump(system.keyRepeatDelayMs + system.keyRepeatIntervalMs * 3 + 100);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    ASSERT_GE(targets.size(), 3u);
    EXPECT_EQ(targets[0], 51);
    EXPECT_EQ(targets[1], 52);
    const size_t held = targets.size();
    RealInput::pump(system.keyRepeatIntervalMs * 3);
    EXPECT_EQ(targets.size(), held);

    // Dragging the thumb by a tenth of the track moves the start by a tenth of the range.
    show(0, 100, 0, 9);
    targets.clear();
    const int grabY = bar.bar.thumbRect.y + bar.bar.thumbRect.height / 2;
    RealInput::moveTo(screenPoint(bar.rect.x + 10, grabY));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    const int moveBy = bar.trackLength / 10;
    RealInput::moveTo(screenPoint(bar.rect.x + 10, grabY + moveBy));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    ASSERT_FALSE(targets.empty());
    // The expected start uses the same integer arithmetic: 100 x moveBy / trackLength.
    EXPECT_EQ(targets.back(), 100 * moveBy / bar.trackLength);
}

} // namespace
} // namespace ControlTest
