/*
 * Checks the pure arithmetic behind the preview and player bar through static functions, without a
 * window. It covers where the frame image lands for a zoom and scroll, how audio blocks become
 * clamped decibel levels, which grid lines and guides lie over a frame, where the level meter's
 * zones sit, and how time text, zoom drags and zoom lists are computed. Each test runs a table of
 * inputs against expected results, including zero sizes, type limits and NaN.
 */
#include "component/preview/LevelMeterControl.h"
#include "component/preview/PlayerControls.h"
#include "component/preview/PreviewControl.h"
#include "component/preview/PreviewFrameHandover.h"
#include "media/AudioBuffer.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ComponentTest {
namespace {

using Component::PreviewControl;
using Component::PreviewFrameHandover;

TEST(PreviewMathTest, TheImageFitsOrZoomsAroundTheViewCentre)
{
    // Zoom, bitmap size, view size and scroll position, with the expected image rectangle in view
    // pixels.
    struct Case {
        int zoom;
        int bw, bh, vw, vh, scrollX, scrollY;
        PreviewControl::ImageRect expected;
    };
    // Fitted 1920 x 1080 in 960 x 600 scales by 0.5 to 960 x 540, leaving (600 - 540) / 2 = 30
    // above. A 100 x 400 frame scales by 1.5 to 150 x 600, so left = (960 - 150) / 2 = 405.
    const Case cases[] = {
        // Fitted: as wide as the view, centred vertically.
        {0, 1920, 1080, 960, 600, 0, 0, {0.0f, 30.0f, 960.0f, 570.0f}},
        // 50 % is exactly the fitted size, centred, no scrolling.
        {50, 1920, 1080, 960, 600, 0, 0, {0.0f, 30.0f, 960.0f, 570.0f}},
        // 100 % overflows both axes: the scroll positions move the image.
        {100, 1920, 1080, 960, 600, 480, 240, {-480.0f, -240.0f, 1440.0f, 840.0f}},
        // An axis that fits stays centred while the other scrolls.
        {100, 1920, 400, 960, 600, 100, 77, {-100.0f, 100.0f, 1820.0f, 500.0f}},
        // A tall frame fits as high as the view; a negative zoom fits too.
        {0, 100, 400, 960, 600, 0, 0, {405.0f, 0.0f, 555.0f, 600.0f}},
        {-5, 1920, 1080, 960, 600, 0, 0, {0.0f, 30.0f, 960.0f, 570.0f}},
        // No bitmap: nothing.
        {100, 0, 1080, 960, 600, 0, 0, {}},
        // Sizes at the type limits neither overflow nor divide by zero.
        {0, std::numeric_limits<int>::max(), 1, 960, 600, 0, 0, {0.0f, 300.0f, 960.0f, 300.0f}},
        {0, 1920, 1080, 0, 0, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    // ImageRect is compared as a whole, so every one of the four edges must match.
    for (const Case& c : cases) {
        const PreviewControl::ImageRect rect =
            PreviewControl::computeImageRect(c.zoom, c.bw, c.bh, c.vw, c.vh, c.scrollX, c.scrollY);
        EXPECT_EQ(rect, c.expected) << c.zoom << " " << c.bw << "x" << c.bh << " in " << c.vw << "x" << c.vh << ": "
                                    << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(PreviewMathTest, LevelsAreMagnitudesInDecibelsClampedToSixtyEitherWay)
{
    struct Case {
        const char* name;
        std::vector<float> left;
        std::vector<float> right; // empty: a mono block
        std::array<float, 8> expected;
    };
    // About -6.02 dB, the level of a 0.5 amplitude.
    const float half = 20.0f * std::log10(0.5f);
    // In the loud case, 2000 gives 20 log10 2000 ≈ 66 dB, clamped to 60, and 10 gives exactly 20.
    const Case cases[] = {
        {"full scale", {1.0f, -1.0f}, {0.5f, 0.5f}, {0, 0, 0, 0, half, half, half, half}},
        // A block that only goes negative still has a peak (its magnitude).
        {"negative only", {-0.5f, -0.5f}, {0.0f, 0.0f}, {half, half, half, half, -60, -60, -60, -60}},
        // Mono: both bars show the one channel.
        {"mono", {0.5f, -0.5f}, {}, {half, half, half, half, half, half, half, half}},
        // Above full scale gives positive values, up to +60.
        {"loud", {2000.0f, 2000.0f}, {10.0f, 10.0f}, {60, 60, 60, 60, 20, 20, 20, 20}},
        {"empty", {}, {}, {-60, -60, -60, -60, -60, -60, -60, -60}},
        {"not a number", {std::nanf(""), 0.0f}, {}, {-60, -60, -60, -60, -60, -60, -60, -60}},
    };
    for (const Case& c : cases) {
        Media::AudioBuffer audio;
        // One channel when no right samples are given; the mono case expects both halves of values
        // to show that channel.
        audio.allocate(static_cast<uint32_t>(c.left.size()), c.right.empty() ? 1 : 2);
        for (size_t i = 0; i < c.left.size(); ++i) {
            audio.channel(0)[i] = c.left[i];
            if (!c.right.empty()) {
                audio.channel(1)[i] = c.right[i];
            }
        }
        const auto levels = Render::measureLevels(audio);
        std::array<float, 8> values{};
        // Each channel's peak and RMS fill four slots: the left channel slots 0 to 3, the right
        // channel slots 4 to 7.
        PreviewFrameHandover::toDecibel(&values[0], levels[0].peak, levels[0].rms);
        PreviewFrameHandover::toDecibel(&values[4], levels[1].peak, levels[1].rms);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(values[i], c.expected[i], 1e-4) << c.name << " value " << i;
        }
    }
}

// Every anchor must be an unowned snap-target grid line. Only lines whose two ends share an x are
// returned, in list order.
std::vector<float> verticalLines(const Anchor::AnchorList& anchors)
{
    std::vector<float> xs;
    for (const Anchor::AnchorItem& item : anchors) {
        EXPECT_EQ(item.kind, Anchor::AnchorItem::KindGridLine);
        EXPECT_EQ(item.flags, Anchor::AnchorItem::Flags(Anchor::AnchorItem::Flag::snapTarget));
        EXPECT_EQ(item.id, 0);
        EXPECT_FALSE(item.object);
        EXPECT_FALSE(item.effect);
        if (item.vertices.size() == 2 && item.vertices[0].x == item.vertices[1].x) {
            xs.push_back(item.vertices[0].x);
        }
    }
    return xs;
}

// Lines are in normalised coordinates, with half the frame width equal to 1. Width 100 on 1920
// gives the centre plus ±100/960 up to ±900/960, since 1000/960 is outside: 1 + 2 × 9 = 19 lines.
TEST(PreviewMathTest, GridLinesRunFromTheCentreAndGuidesFromTheEdges)
{
    PreviewFrameHandover::Grid grid{true, 100, 0, {}, {}};
    Anchor::AnchorList anchors;
    PreviewFrameHandover::addGridAnchors(grid, 1920, 1080, anchors);
    const std::vector<float> xs = verticalLines(anchors);
    ASSERT_EQ(xs.size(), 19u);
    EXPECT_FLOAT_EQ(xs[0], 0.0f);
    EXPECT_FLOAT_EQ(xs[1], 100.0f / 960.0f);
    EXPECT_FLOAT_EQ(xs[2], -100.0f / 960.0f);
    EXPECT_FLOAT_EQ(xs[17], 900.0f / 960.0f);

    struct Case {
        PreviewFrameHandover::Grid grid;
        size_t lines;
    };
    // Width 8 gives 960 / 8 = 120 lines each side of the centre. Too fine a grid, a disabled grid
    // or negative sizes give none, and the largest int gives only the centre line.
    const Case cases[] = {
        {{true, 7, 7, {}, {}}, 0},
        {{true, 8, 0, {}, {}}, 1 + 2 * 120},
        {{false, 100, 100, {16}, {16}}, 0},
        {{true, std::numeric_limits<int>::max(), 0, {}, {}}, 1},
        {{true, std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), {}, {}}, 0},
        // Guides outside the frame are skipped.
        {{true, 0, 0, {16, -16, 4000, std::numeric_limits<int>::min()}, {2000}}, 2},
    };
    for (const Case& c : cases) {
        Anchor::AnchorList list;
        PreviewFrameHandover::addGridAnchors(c.grid, 1920, 1080, list);
        EXPECT_EQ(list.size(), c.lines) << c.grid.width;
    }

    Anchor::AnchorList guides;
    // A negative guide counts from the far edge: 16 lands 16 px right of the left edge, -16 lands
    // 16 px left of the right edge.
    PreviewFrameHandover::addGridAnchors({true, 0, 0, {16, -16}, {16}}, 1920, 1080, guides);
    ASSERT_EQ(guides.size(), 3u);
    EXPECT_FLOAT_EQ(guides[0].vertices[0].x, 16.0f / 960.0f - 1.0f);
    EXPECT_FLOAT_EQ(guides[1].vertices[0].x, 1.0f - 16.0f / 960.0f);
    // Sixteen pixel rows below the top: normalised y counts upwards.
    EXPECT_FLOAT_EQ(guides[2].vertices[0].y, 1.0f - 16.0f / 540.0f);
}

TEST(PreviewMathTest, MeterZonesFollowTheClampedThresholds)
{
    // The expected layout lists the two bar positions, bar width, bottom, meter height, marker
    // thickness, and the yellow and red zone heights.
    struct Case {
        int width, height, yellow, red;
        Component::LevelMeterControl::Layout expected;
    };
    // Zones scale linearly over -60 to 0 dB. At height 300, -20 gives 300 × 40/60 = 200 and -3
    // gives 300 × 57/60 = 285. At height 1000, -20 gives 666.7, shown as 667.
    const Case cases[] = {
        {32, 300, -20, -3, {2, 17, 13, 300, 300, 3, 200, 285}},
        // Thresholds outside [-60, 0] are clamped: +6 puts red at the top.
        {32, 300, -90, 6, {2, 17, 13, 300, 300, 3, 0, 300}},
        // Tiny meters keep a height of 1 and one-pixel bars; tall ones thicker markers.
        {9, 1, -20, -3, {2, 5, 1, 1, 1, 3, 1, 1}},
        {32, 1000, -20, -3, {2, 17, 13, 1000, 1000, 5, 667, 950}},
    };
    for (const Case& c : cases) {
        const auto l = Component::LevelMeterControl::computeLayout(c.width, c.height, c.yellow, c.red);
        const auto& e = c.expected;
        // Compared as arrays so a single failure reports all eight fields.
        EXPECT_EQ((std::array<int, 8>{l.firstBar, l.secondBar, l.barWidth, l.bottom, l.meterHeight, l.markerThickness,
                                      l.yellow, l.red}),
                  (std::array<int, 8>{e.firstBar, e.secondBar, e.barWidth, e.bottom, e.meterHeight, e.markerThickness,
                                      e.yellow, e.red}))
            << c.width << "x" << c.height;
    }
    // Levels clamp to the meter: -60 dB and NaN give no height, and +12 fills it.
    EXPECT_EQ(Component::LevelMeterControl::levelHeight(300, -60.0f), 0);
    EXPECT_EQ(Component::LevelMeterControl::levelHeight(300, 12.0f), 300);
    EXPECT_EQ(Component::LevelMeterControl::levelHeight(300, std::nanf("")), 0);
}

} // namespace
} // namespace ComponentTest

namespace ComponentTest {
namespace {

TEST(PlayerBarMathTest, TimesZoomDragsAndZoomLists)
{
    // 7451 frames at 2 per second is 3725.5 s: 1 h, 2 min and 5.5 s.
    EXPECT_EQ(Component::TimeCounterControl::timeText(7451, 2, 1), L"01:02:05.50");
    EXPECT_EQ(Component::TimeCounterControl::timeText(0, 0, 1), L"00:00:00.00");

    struct Drag {
        int start;
        int dy;
        int expected;
    };
    // Dragging up raises the zoom and dragging down lowers it. The table keeps results between 10
    // and 4000, even for drags of 100000 px.
    const Drag drags[] = {
        {100, -2, 101}, {100, -3, 101},   {100, 0, 100},      {100, 2, 99},      {10, -2, 11},
        {10, 2, 10},    {200, -140, 401}, {4000, -100, 4000}, {100, 100000, 10}, {100, -100000, 4000},
    };
    for (const Drag& d : drags) {
        EXPECT_EQ(Component::ZoomButtonControl::dragZoom(d.start, d.dy), d.expected) << d.start << " " << d.dy;
    }

    // Empty and negative entries are dropped, and an entry that isn't a number throws.
    EXPECT_EQ(PreviewControl::parseZoomList(System::IniFile::VALUE("0,,-5,200")), (std::vector<int>{0, 200}));
    EXPECT_EQ(PreviewControl::parseZoomList(System::IniFile::VALUE("")), std::vector<int>{});
    EXPECT_THROW(PreviewControl::parseZoomList(System::IniFile::VALUE("50,abc")), System::Exception);
}

} // namespace
} // namespace ComponentTest
