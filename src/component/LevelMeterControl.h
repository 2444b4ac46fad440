#pragma once

#include "render/LevelMeter.h"
#include "resource/ResourceService.h"
#include "window/WindowControlRenderTarget.h"

#include <functional>

namespace Component {

// The preview's audio level column: two bars from -60 dB (bottom) to 0 dB (top) in a green,
// a yellow and a red zone, with peak and RMS markers and, while playing and hovered, a dB scale.
// UI thread only.
class LevelMeterControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
    // Heights of the layout, in pixels above the bottom.
    struct Layout {
        int firstBar = 2;
        int secondBar = 0;
        int barWidth = 1;
        int bottom = 0;
        int meterHeight = 1;
        int markerThickness = 3;
        int yellow = 0;
        int red = 0;
    };

    LevelMeterControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height);

    void procMouseEnter() override { procPaint(); }
    void procMouseLeave() override { procPaint(); }
    void procPaint() override;
    void procMove() override;

    static Layout computeLayout(int width, int height, int thresholdYellow, int thresholdRed);
    // The height of a level in dB on a meter of the height.
    static int levelHeight(int meterHeight, float decibels);
    void drawBar(int left, int right, const float* values);
    void drawScale();
    void resetLevels() { levels.values.fill(Render::LevelMeter::silence); }

    // The scale shows only while the scene plays.
    std::function<bool()> isPlaying;
    Render::LevelRecord levels{0, {-60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f}};
    Layout layout;
};

} // namespace Component
