#pragma once

#include "component/item/SliderButtonControl.h"
#include "control/IconButtonControl.h"
#include "render/PlaybackService.h"
#include "resource/ResourceService.h"
#include "window/WindowControlRenderTarget.h"

#include <functional>
#include <string>

namespace Component {

class PreviewControl;

// The "Player" settings of the playback service (defaults while there is none).
Render::PlayerConfig& playerConfig();
// Play and stop through the playback service; nothing without it.
void playPreview(bool fillBufferFirst);
void stopPreview(bool returnToStart);
bool isPreviewPlaying();

// The time of the shown frame, "hh:mm:ss.cc", centred. UI thread only.
class TimeCounterControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procPaint() override;
    // The time of a frame of the current scene.
    static std::wstring timeText(int frame, int rate, int scale);
};

// The playback volume, 0 to 100: dragged (2 pixels a step) or chosen from its menu.
class VolulmeButtonControl : public SliderButtonControl {
public:
    VolulmeButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);

    int getValue() override;
    std::wstring getValueText() override;
    void addValue(int startValue, int offset) override;
    void procCaptureLost() override;
    void procContextMenu(int x, int y) override;
    void setVolume(int volume);
};

// The preview zoom: a left drag zooms 1 % per 2 pixels from the start zoom, a right drag pans
// the picture, the menu offers the zoom list.
class ZoomButtonControl : public Control::BitmapButtonControl {
public:
    ZoomButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                      PreviewControl& picture, int* zoom, std::function<int()> fitZoom);

    void procLeftButtonDown(int x, int y) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procCaptureLost() override;
    void procContextMenu(int x, int y) override;
    void showZoomText();

    // The zoom after a drag of dy pixels from the start zoom.
    static int dragZoom(int startZoom, int dy);

private:
    // A relative drag from the press: zoom with the up-down cursor, else pan with the four arrows.
    void startDrag(int x, int y, bool zoom);

    PreviewControl& picture_;
    int* zoom_;
    std::function<int()> fitZoom_;
    bool zoomMode_ = true;
    int startZoom_ = 0;
    int startX_ = 0;
    int startY_ = 0;
};

} // namespace Component
