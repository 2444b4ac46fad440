/*
 * Draws the two-bar level meter with a few bitmap copies per paint. procMove derives the layout
 * from the size and the player's yellow and red thresholds and drops the pictures. The next paint
 * rebuilds an unlit and a lit picture of both bars with their zone colours and 5 dB ticks, and
 * rebuilds them whenever the owner's render target changes. Each paint copies the whole unlit
 * picture, copies the lit rows up to each bar's level, and fills two marker bands on top; the dB
 * scale appears as text only while hovered during playback.
 */
#include "component/preview/LevelMeterControl.h"

#include "component/preview/PlayerControls.h"
#include "resource/TextFormat.h"
#include "resource/TextFormatList.h"
#include "system/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Component {

namespace {

// A style colour as the premultiplied B, G, R, A bytes of a target pixel.
uint32_t meterPixel(ID2D1SolidColorBrush* brush)
{
    const D2D1_COLOR_F colour = brush->GetColor();
    // Opacity folds into alpha, and the colour channels are multiplied by it to match the
    // premultiplied bitmaps: red 1 at alpha 0.5 gives 128 red and 128 alpha.
    const float alpha = std::clamp(colour.a * brush->GetOpacity(), 0.0f, 1.0f);
    const auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    // B sits in the low byte and A in the high one, which is B8G8R8A8 in little-endian memory.
    return byte(colour.b * alpha) | byte(colour.g * alpha) << 8 | byte(colour.r * alpha) << 16 | byte(alpha) << 24;
}

// Clamps the threshold to -60..0 dB, then maps it linearly: -20 dB on a 120-pixel meter gives 80.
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
    procMove();
}

LevelMeterControl::Layout LevelMeterControl::computeLayout(int width, int height, int thresholdYellow, int thresholdRed)
{
    Layout result;
    // The meter height and the bar width never drop below 1.
    result.meterHeight = height > 1 ? height : 1;
    result.bottom = height;
    // Worked: width 30 gives 12-pixel bars at x 2 and x 16, 2 pixels apart, with 2 left over on
    // the right.
    const int bar = (width - 6) / 2;
    result.barWidth = bar > 1 ? bar : 1;
    result.firstBar = 2;
    result.secondBar = result.barWidth + 4;
    // Markers are 3 pixels, thicker only from 800 pixels of height up.
    result.markerThickness = std::max(3, height / 200);
    result.yellow = boundaryHeight(result.meterHeight, thresholdYellow);
    result.red = boundaryHeight(result.meterHeight, thresholdRed);
    return result;
}

int LevelMeterControl::levelHeight(int meterHeight, float decibels)
{
    // NaN counts as silence.
    const float ratio = decibels == decibels ? std::clamp((60.0f + decibels) / 60.0f, 0.0f, 1.0f) : 0.0f;
    // Worked: -15 dB on 120 pixels gives a ratio of 0.75 and a height of 90.
    return static_cast<int>(std::lround(meterHeight * ratio));
}

void LevelMeterControl::procMove()
{
    const Render::PlayerConfig& config = playerConfig();
    layout = computeLayout(rect.width, rect.height, config.levelMeterThresholdYellow, config.levelMeterThresholdRed);
    // Dropping both pictures makes the next paint rebuild them for the new size and thresholds.
    unlit_.Reset();
    lit_.Reset();
}

void LevelMeterControl::makeMeterPictures()
{
    const Layout& l = layout;
    const int width = rect.width;
    const int height = rect.height;
    // Both pictures start in the background colour; only the bar columns get zone colours.
    std::vector<uint32_t> unlit(size_t(width) * height, meterPixel(solidBrush(Brush::Background)));
    std::vector<uint32_t> lit = unlit;
    // Rows from the top; the zones counted upwards from the bottom.
    const auto zone = [&](int row, bool on) {
        // Worked, with yellow 80 and red 110: a row 50 above the bottom is green, 100 is yellow,
        // 115 is red.
        const int above = l.bottom - row;
        if (above <= l.yellow) {
            return solidBrush(on ? Brush::LevelMeterGreen : Brush::LevelMeterGreenOff);
        }
        if (above <= l.red) {
            return solidBrush(on ? Brush::LevelMeterYellow : Brush::LevelMeterYellowOff);
        }
        return solidBrush(on ? Brush::LevelMeterRed : Brush::LevelMeterRedOff);
    };
    // Rows outside the control are clipped at both ends.
    const int top = std::max(l.bottom - l.meterHeight, 0);
    for (int row = top; row < std::min(l.bottom, height); ++row) {
        const uint32_t off = meterPixel(zone(row, false));
        const uint32_t on = meterPixel(zone(row, true));
        for (const int x0 : {l.firstBar, l.secondBar}) {
            for (int x = std::max(x0, 0); x < std::min(x0 + l.barWidth, width); ++x) {
                unlit[size_t(row) * width + x] = off;
                lit[size_t(row) * width + x] = on;
            }
        }
    }
    // The 5 dB ticks cut both bars in both pictures.
    const uint32_t tick = meterPixel(solidBrush(Brush::Background));
    // Ticks from -5 to -55 dB; the 0 and -60 ends get none.
    for (int n = -5; n >= -55; n -= 5) {
        const int row = l.bottom - levelHeight(l.meterHeight, static_cast<float>(n));
        if (row < 0 || row >= height) {
            continue;
        }
        for (const int x0 : {l.firstBar, l.secondBar}) {
            for (int x = std::max(x0, 0); x < std::min(x0 + l.barWidth, width); ++x) {
                unlit[size_t(row) * width + x] = tick;
                lit[size_t(row) * width + x] = tick;
            }
        }
    }
    // picturesTarget_ records the target the pictures belong to, so procPaint can tell when to
    // rebuild them.
    ID2D1RenderTarget* target = owner->target;
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    const auto make = [&](const std::vector<uint32_t>& pixels, Microsoft::WRL::ComPtr<ID2D1Bitmap>& bitmap) {
        bitmap.Reset();
        // Four bytes per pixel, so the stride is width × 4.
        const HRESULT result = target->CreateBitmap(D2D1::SizeU(uint32_t(width), uint32_t(height)), pixels.data(),
                                                    uint32_t(width) * 4, &properties, bitmap.GetAddressOf());
        if (FAILED(result)) {
            throw System::Exception::fromHResult("target->CreateBitmap", "Component::LevelMeterControl::procPaint",
                                                 result);
        }
    };
    make(unlit, unlit_);
    make(lit, lit_);
    picturesTarget_ = target;
}

void LevelMeterControl::drawPart(ID2D1Bitmap* picture, int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top) {
        return;
    }
    // The origin shifts control coordinates into the target's; the source rectangle uses the
    // picture's own, which match the control's.
    const float x = static_cast<float>(Media::RenderTarget::origin.x);
    const float y = static_cast<float>(Media::RenderTarget::origin.y);
    const D2D1_RECT_F source = D2D1::RectF(float(left), float(top), float(right), float(bottom));
    const D2D1_RECT_F at = D2D1::RectF(x + left, y + top, x + right, y + bottom);
    owner->target->DrawBitmap(picture, at, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &source);
}

void LevelMeterControl::drawBar(int x0, int x1, const float* values)
{
    const Layout& l = layout;
    const int bottom = l.bottom;
    // values[0] sets the lit height: with bottom 120 and a level 90 pixels high, rows 30 to 119
    // come from the lit picture.
    const int e = levelHeight(l.meterHeight, values[0]);
    drawPart(lit_.Get(), x0, std::max(bottom - e, 0), x1, std::min(bottom, rect.height));
    auto fill = [&](int top, int lower, Brush brush) {
        if (lower > top) {
            fillRectangle(x0, top, x1, lower, solidBrush(brush));
        }
    };
    // values[2] becomes a band markerThickness tall that ends at its level, in the colour of the
    // zone that level reaches.
    const int m = levelHeight(l.meterHeight, values[2]);
    const Brush peakBrush = m < l.yellow ? Brush::LevelMeterGreen
                            : m < l.red  ? Brush::LevelMeterYellow
                                         : Brush::LevelMeterRed;
    fill(bottom - m, bottom - std::max(m - l.markerThickness, 0), peakBrush);
    const int r = levelHeight(l.meterHeight, values[1]);
    // values[1] becomes a band in the background colour, a gap cut into whatever lies under it.
    fill(bottom - r, bottom - std::max(r - l.markerThickness, 0), Brush::Background);
}

void LevelMeterControl::drawScale()
{
    IDWriteTextFormat* format = (*textFormatList)[Resource::TextFormatList::LevelMeter].createResource();
    const int width = rect.width;
    // Labels every 5 dB from 0 down to -55, right-aligned, each with its top at its level's row.
    for (int label = 0; label >= -55; label -= 5) {
        const std::wstring text = std::to_wstring(label);
        Resource::TextLayout measure(format, text.c_str());
        const DWRITE_TEXT_METRICS metrics = measure.getMetrics();
        const int m = static_cast<int>(std::ceil(metrics.width));
        const int h = static_cast<int>(std::ceil(metrics.height));
        const int y = layout.bottom - levelHeight(layout.meterHeight, static_cast<float>(label));
        // Four offset copies in the background colour outline the label so it stays readable over
        // the bars.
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
    // Rebuilt on the first paint, after procMove, or when the owner's target is a different one.
    if (!unlit_ || !lit_ || picturesTarget_ != owner->target) {
        makeMeterPictures();
    }
    // The unlit picture covers the whole control, background included.
    drawPart(unlit_.Get(), 0, 0, rect.width, rect.height);
    // The first bar reads values 0 to 2, the second values 4 to 6.
    drawBar(layout.firstBar, layout.firstBar + layout.barWidth, &levels.values[0]);
    drawBar(layout.secondBar, layout.secondBar + layout.barWidth, &levels.values[4]);
    // With no isPlaying callback set, the scale never shows.
    if (hovered && isPlaying && isPlaying()) {
        drawScale();
    }
}

} // namespace Component
