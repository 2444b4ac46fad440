#include "ControlFixture.h"

#include "control/TrackBarControl.h"
#include "control/ZoomGaugeControl.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;
using Gauge = Control::ZoomGaugeControl;

// The timeline's step through the table, clamped at its ends; values outside step from -1.
Edit::FrameZoom stepZoom(int value, int steps)
{
    const auto& table = Gauge::zoomLevels;
    const auto found = std::find(table.begin(), table.end(), value);
    const int index = found == table.end() ? -1 : int(found - table.begin());
    return {table[size_t(std::clamp(index + steps, 0, int(table.size()) - 1))], {}};
}

class TrackBarZoomGaugeTest : public ControlFixture {
protected:
    TrackBarZoomGaugeTest()
    {
        track.setMax(1000);
        track.valueCallback = [this](Control::TrackBarControl& bar, int value) {
            values.push_back(value);
            bar.setValue(value);
            bar.procPaint();
        };
        gauge.zoomCallback = [this](Gauge& changed, Edit::FrameZoom& picked) {
            zooms.push_back(picked.value);
            *changed.zoom = picked;
            changed.procPaint();
        };
    }

    Control::TrackBarControl track{container(), 20, 20, 400, 24};
    Edit::FrameZoom zoom{10000, {}};
    Gauge gauge{container(), 20, 80, 26 * 10, 20, zoom, stepZoom};
    std::vector<int> values;
    std::vector<int> zooms;
};

TEST_F(TrackBarZoomGaugeTest, TheTrackBarClampsItsRangesAndPlacesTheKnob)
{
    // Height 24: margin 3, radius (24 - 6) x 0.2 = 3.6, knob 7 wide.
    EXPECT_EQ(track.margin, 3.0f);
    EXPECT_FLOAT_EQ(track.radius, 3.6f);
    EXPECT_EQ(track.trackLength, 400 - 7);
    track.setValue(500);
    EXPECT_FLOAT_EQ(track.knobPosition, 393.0f * 500.0f / 1001.0f);
    EXPECT_EQ(track.bar.thumbRect.x, track.rect.x + 196);
    EXPECT_EQ(track.bar.thumbRect.width, 7);

    track.setFirstRange(900, 2000);
    EXPECT_EQ(track.firstStart, 900);
    EXPECT_EQ(track.firstEnd, 1000);
    track.setSecondRange(300, 100);
    EXPECT_EQ(track.secondStart, 300);
    EXPECT_EQ(track.secondEnd, 300);
    track.setMax(0);
    EXPECT_EQ(track.minimum, 0);
    EXPECT_EQ(track.maximum, 0);
    EXPECT_EQ(track.value, 0);
    EXPECT_EQ(track.firstStart, 0);
    EXPECT_EQ(track.firstEnd, 0);
    track.setMax(-10);
    EXPECT_EQ(track.minimum, -10);
    EXPECT_EQ(track.maximum, 0);

    // No callback for the current value; anything else arrives clamped.
    track.setMax(100);
    track.setValue(40);
    track.requestValue(40);
    track.requestValue(500);
    track.requestValue(-3);
    EXPECT_EQ(values, (std::vector<int>{100, 0}));

    // Narrower than the knob: clicks do nothing.
    Control::TrackBarControl narrow(container(), 20, 200, 5, 24);
    narrow.setMax(100);
    EXPECT_LE(narrow.trackLength, 0);
    bool called = false;
    narrow.valueCallback = [&called](Control::TrackBarControl&, int) { called = true; };
    narrow.procLeftButtonDown(4, 4);
    EXPECT_FALSE(called);
}

TEST_F(TrackBarZoomGaugeTest, SelectAtPicksTheSegmentPlusOneAndIndexZeroOnlyLeftOfTheGauge)
{
    EXPECT_EQ(gauge.segmentCount, 26);
    EXPECT_EQ(gauge.segmentWidth, 10);
    EXPECT_EQ(gauge.leftOffset, 0);
    struct Case {
        int x;
        int zoom;
    };
    for (const Case& c : {Case{0, 30}, Case{9, 30}, Case{10, 40}, Case{255, 100000}, Case{400, 100000}, Case{-1, 30},
                          Case{-9, 30}, Case{-10, 20}, Case{-500, 20}}) {
        zoom.value = 10000;
        zooms.clear();
        gauge.selectAt(c.x);
        EXPECT_EQ(zooms, std::vector<int>{c.zoom}) << c.x;
    }
    // The current zoom again: no callback.
    zoom.value = 30;
    zooms.clear();
    gauge.selectAt(5);
    EXPECT_TRUE(zooms.empty());

    // A gauge narrower than two pixels a segment keeps segments of one pixel, centred.
    Edit::FrameZoom small{10000, {}};
    Gauge narrow(container(), 20, 200, 30, 20, small, stepZoom);
    EXPECT_EQ(narrow.segmentWidth, 1);
    EXPECT_EQ(narrow.leftOffset, 2);
}

TEST_F(TrackBarZoomGaugeTest, APictureShowsRangesKnobAndLitSegments)
{
    track.setValue(500);
    track.setFirstRange(100, 200);
    track.setSecondRange(600, 800);
    gauge.litCount = 10;
    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-trackbar-zoomgauge.png");
    const auto at = [&shot](const Window::WindowControl& control, int x, int y) {
        return shot.at(control.rect.x + x, control.rect.y + y);
    };
    // The first range spans the height between its marks; the second range sits on the track.
    EXPECT_EQ(at(track, int(3.6f + 393.0f * 150.0f / 1001.0f), 2), styleColor("TrackBarRange"));
    // "FrameRangeSelect" is translucent: the track shows through, so the pixel differs from both.
    const uint32_t second = at(track, int(3.6f + 393.0f * 700.0f / 1001.0f), 12);
    EXPECT_NE(second, styleColor("ButtonBodyDisable"));
    EXPECT_NE(second, styleColor("Background"));
    EXPECT_EQ(at(track, 20, 12), styleColor("ButtonBodyDisable"));
    EXPECT_EQ(at(track, 20, 3), styleColor("Background"));
    EXPECT_EQ(at(track, 196 + 3, 12), styleColor("ButtonBody"));
    // Lit segments up to the count, then the off colour; one pixel gap between segments.
    EXPECT_EQ(at(gauge, 5, 10), styleColor("ZoomGauge"));
    EXPECT_EQ(at(gauge, 95, 10), styleColor("ZoomGauge"));
    EXPECT_EQ(at(gauge, 105, 10), styleColor("ZoomGaugeOff"));
    EXPECT_EQ(at(gauge, 9, 10), styleColor("Background"));
}

// They move the real pointer: the suite runs alone.
class RealInputTrackBarZoomGaugeTest : public TrackBarZoomGaugeTest {
protected:
    RealInputTrackBarZoomGaugeTest() { RealInput::bringToFront(mainWindow()); }
};

TEST_F(RealInputTrackBarZoomGaugeTest, AClickOnTheTrackJumpsThereAndGoesOnAsADragOfTheKnob)
{
    const int y = track.rect.y + 12;
    const int x = track.rect.x + 100;
    RealInput::moveTo(screenPoint(x, y));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    const int jumped = int(1000.0f * (100.0f - 3.6f) / 393.0f);
    ASSERT_EQ(values, std::vector<int>{jumped});
    EXPECT_TRUE(track.bar.pressed);
    RealInput::moveTo(screenPoint(x + 40, y));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(values.back(), int(1000.0f * 40.0f / 393.0f) + jumped);
    EXPECT_FALSE(track.bar.pressed);
    // Past the end: clamped to the maximum.
    RealInput::moveTo(screenPoint(track.bar.thumbRect.x + 3, y));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::moveTo(screenPoint(track.rect.x + 600, y));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(values.back(), 1000);
}

TEST_F(RealInputTrackBarZoomGaugeTest, TheZoomGaugeTakesClicksDragsAndTheWheel)
{
    const int y = gauge.rect.y + 10;
    RealInput::clickAt(screenPoint(gauge.rect.x + 15, y));
    EXPECT_EQ(zooms, std::vector<int>{40});
    // A drag picks every level it passes, up to the one under the release.
    zooms.clear();
    RealInput::moveTo(screenPoint(gauge.rect.x + 35, y));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::moveTo(screenPoint(gauge.rect.x + 55, y));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(zooms, (std::vector<int>{75, 150}));
    RealInput::moveTo(screenPoint(gauge.rect.x + 200, y));
    RealInput::wheel(120);
    EXPECT_EQ(zooms.back(), 200);
    // The table's end: no step past it, so no callback.
    zoom.value = 100000;
    RealInput::wheelAfterPause(120);
    EXPECT_EQ(zooms.back(), 200);
    RealInput::wheel(-120);
    EXPECT_EQ(zooms.back(), 75000);
}

} // namespace
} // namespace ControlTest
