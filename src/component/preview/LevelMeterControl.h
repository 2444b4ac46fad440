#pragma once

#include "render/LevelMeter.h"
#include "resource/ResourceService.h"
#include "window/WindowControlRenderTarget.h"

#include <d2d1.h>
#include <wrl/client.h>

#include <functional>

namespace Component {

// The preview's audio level column: two bars from -60 dB (bottom) to 0 dB (top) in a green,
// a yellow and a red zone, with peak and RMS markers and, while playing and hovered, a dB scale.
// Painted every shown frame of playback, so in few draws: the meter unlit and lit are two
// pictures made once for the layout, and a paint takes the lit part of each bar from the second.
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
    // The lit part of the bar from the lit picture, then the peak and RMS markers.
    void drawBar(int left, int right, const float* values);
    void drawScale();
    void resetLevels() { levels.values.fill(Render::LevelMeter::silence); }

    // The scale shows only while the scene plays.
    std::function<bool()> isPlaying;
    Render::LevelRecord levels{0, {-60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f}};
    Layout layout;

private:
    // The unlit and the lit meter with their ticks, for the layout and the current target.
    void makeMeterPictures();
    // The part of the picture at the same place in the control.
    void drawPart(ID2D1Bitmap* picture, int left, int top, int right, int bottom);

    Microsoft::WRL::ComPtr<ID2D1Bitmap> unlit_;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> lit_;
    ID2D1RenderTarget* picturesTarget_ = nullptr;
};

} // namespace Component
