/*
 * Draws the preview level meter. computeLayout turns the control size and the player config's
 * yellow and red thresholds into bar positions and zone heights, and runs at construction and on
 * each move. procPaint fills the background and draws two bars, the first from levels.values[0..2]
 * and the second from levels.values[4..6]. It adds the dB scale only while the control is hovered
 * and isPlaying reports true. Mouse enter and leave repaint so that the scale appears and
 * disappears.
 */
#include "component/LevelMeterControl.h"

#include "component/PlayerControls.h"
#include "resource/TextFormat.h"
#include "resource/TextFormatList.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Component {

namespace {

// Maps a threshold, clamped to -60 through 0 dB, linearly onto the meter. For example, height 200
// and -12 dB give 48 / 60 * 200 = 160.
int boundaryHeight(int meterHeight, int threshold)
{
    const float t = static_cast<float>(std::clamp(threshold, -60, 0));
    return static_cast<int>(std::lround(meterHeight * std::clamp((t + 60.0f) / 60.0f, 0.0f, 1.0f)));
}

} // namespace

LevelMeterControl::LevelMeterControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                                     int32_t height)
    : WindowControlRenderTarget(container, x, y, width, height)
{
    // Computes the layout at once so that a paint before the first move finds valid heights.
    procMove();
}

LevelMeterControl::Layout LevelMeterControl::computeLayout(int width, int height, int thresholdYellow, int thresholdRed)
{
    Layout result;
    result.meterHeight = height > 1 ? height : 1;
    result.bottom = height;
    // Two bars share the width less a 6-pixel margin. Width 30 gives bars at 2 to 14 and 16 to 28.
    const int bar = (width - 6) / 2;
    result.barWidth = bar > 1 ? bar : 1;
    result.firstBar = 2;
    result.secondBar = result.barWidth + 4;
    // Markers are at least 3 pixels thick and grow by one for every 200 pixels of height.
    result.markerThickness = std::max(3, height / 200);
    result.yellow = boundaryHeight(result.meterHeight, thresholdYellow);
    result.red = boundaryHeight(result.meterHeight, thresholdRed);
    return result;
}

int LevelMeterControl::levelHeight(int meterHeight, float decibels)
{
    // NaN counts as silence.
    const float ratio = decibels == decibels ? std::clamp((60.0f + decibels) / 60.0f, 0.0f, 1.0f) : 0.0f;
    // -60 dB or below gives 0 and 0 dB or above gives the full height. For example, -15 dB on 200
    // pixels gives 150.
    return static_cast<int>(std::lround(meterHeight * ratio));
}

void LevelMeterControl::procMove()
{
    const Render::PlayerConfig& config = playerConfig();
    layout = computeLayout(rect.width, rect.height, config.levelMeterThresholdYellow, config.levelMeterThresholdRed);
}

void LevelMeterControl::drawBar(int x0, int x1, const float* values)
{
    const Layout& l = layout;
    const int bottom = l.bottom;
    const int e = levelHeight(l.meterHeight, values[0]);
    const int yb = bottom - e;
    // Empty or inverted spans are skipped, so zones with no height draw nothing.
    auto fill = [&](int top, int lower, Brush brush) {
        if (lower > top) {
            fillRectangle(x0, top, x1, lower, solidBrush(brush));
        }
    };
    // The level decides which zones are lit. Each zone is lit up to the level, and its Off variant
    // fills the rest up to the meter top.
    if (e < l.yellow) {
        fill(yb, bottom, Brush::LevelMeterGreen);
        fill(bottom - l.yellow, yb, Brush::LevelMeterGreenOff);
        fill(bottom - l.red, bottom - l.yellow, Brush::LevelMeterYellowOff);
        fill(bottom - l.meterHeight, bottom - l.red, Brush::LevelMeterRedOff);
    } else if (e < l.red) {
        fill(bottom - l.yellow, bottom, Brush::LevelMeterGreen);
        fill(yb, bottom - l.yellow, Brush::LevelMeterYellow);
        fill(bottom - l.red, yb, Brush::LevelMeterYellowOff);
        fill(bottom - l.meterHeight, bottom - l.red, Brush::LevelMeterRedOff);
    } else {
        fill(bottom - l.yellow, bottom, Brush::LevelMeterGreen);
        fill(bottom - l.red, bottom - l.yellow, Brush::LevelMeterYellow);
        fill(yb, bottom - l.red, Brush::LevelMeterRed);
        fill(bottom - l.meterHeight, yb, Brush::LevelMeterRedOff);
    }
    // Cuts a one-pixel background line every 5 dB from -5 to -55, so the lit bar shows steps.
    for (int n = -5; n >= -55; n -= 5) {
        const int y = bottom - levelHeight(l.meterHeight, static_cast<float>(n));
        fillRectangle(x0, y, x1, y + 1, solidBrush(Brush::Background));
    }
    // The marker for values[2] takes the colour of the zone its height falls in. It reaches
    // markerThickness down from its top, but not below the bottom.
    const int m = levelHeight(l.meterHeight, values[2]);
    const Brush peakBrush = m < l.yellow ? Brush::LevelMeterGreen
                            : m < l.red  ? Brush::LevelMeterYellow
                                         : Brush::LevelMeterRed;
    fill(bottom - m, bottom - std::max(m - l.markerThickness, 0), peakBrush);
    // values[1] is marked by cutting a background-coloured gap of the same thickness into the bar.
    const int r = levelHeight(l.meterHeight, values[1]);
    fill(bottom - r, bottom - std::max(r - l.markerThickness, 0), Brush::Background);
}

void LevelMeterControl::drawScale()
{
    IDWriteTextFormat* format = (*textFormatList)[Resource::TextFormatList::LevelMeter].createResource();
    const int width = rect.width;
    // Labels run from 0 to -55 dB, right-aligned one pixel from the edge at their level's height.
    for (int label = 0; label >= -55; label -= 5) {
        const std::wstring text = std::to_wstring(label);
        Resource::TextLayout measure(format, text.c_str());
        const DWRITE_TEXT_METRICS metrics = measure.getMetrics();
        const int m = static_cast<int>(std::ceil(metrics.width));
        const int h = static_cast<int>(std::ceil(metrics.height));
        const int y = layout.bottom - levelHeight(layout.meterHeight, static_cast<float>(label));
        // Drawing the text in the background colour one pixel up, left, right and down gives a
        // halo, so the label stays readable over the bars.
        const POINT halo[] = {{width - m - 1, y - 1}, {width - m - 2, y}, {width - m, y}, {width - m - 1, y + 1}};
        for (const POINT& at : halo) {
            drawText(text.c_str(), format, solidBrush(Brush::Background), at.x, at.y, m + 1, h);
        }
        drawText(text.c_str(), format, solidBrush(Brush::Text), width - m - 1, y, m + 1, h);
    }
}

void LevelMeterControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillBackground(solidBrush(Brush::Background));
    drawBar(layout.firstBar, layout.firstBar + layout.barWidth, &levels.values[0]);
    drawBar(layout.secondBar, layout.secondBar + layout.barWidth, &levels.values[4]);
    // isPlaying is checked for being empty before it is called.
    if (hovered && isPlaying && isPlaying()) {
        drawScale();
    }
}

} // namespace Component
