#pragma once

#include "component/preview/PlayerControls.h"
#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "control/TrackBarControl.h"
#include "event/EventInstance.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

namespace Component {

class PreviewControl;

// The preview's player bar: the time, the seek bar over the scene (with the timeline's visible
// range and the frame-range selection marked), the transport and range buttons, the volume and
// zoom buttons, and its menu. UI thread only.
class PlayerNavigateControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    // h: the bar's height ("PlayerControlHeight"); the children's places derive from it.
    PlayerNavigateControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                          int32_t height, PreviewControl& picture, int* zoom, std::function<int()> fitZoom);

    void procContextMenu(int x, int y) override;
    void procPaint() override;
    void procMove() override;

    void updateSeekBar();
    void updateButtons();
    // The play button's icon and tooltip follow the playing flag.
    void showPlaying(bool playing);

    Window::WindowControlContainer children{*this};
    Control::LayoutControl row;
    TimeCounterControl timeCounter;
    Control::TrackBarControl seekBar;
    Control::LayoutControl buttonGroup;
    Control::IconButtonControl playButton;
    Control::IconButtonControl stopButton;
    Control::RepeatClickButtonControl previousFrameButton;
    Control::RepeatClickButtonControl nextFrameButton;
    Control::IconButtonControl previousSectionButton;
    Control::IconButtonControl nextSectionButton;
    Control::IconButtonControl rangeStartButton;
    Control::IconButtonControl rangeEndButton;
    Control::LayoutControl volumeGroup;
    VolulmeButtonControl volumeButton;
    ZoomButtonControl zoomButton;

private:
    static int timeCounterWidth();
};

} // namespace Component
