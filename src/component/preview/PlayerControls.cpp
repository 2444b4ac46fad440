/*
 * Connects the preview's player widgets to the playback, audio and edit services, each lookup
 * falling back when a service is missing: playerConfig to one static default, play and stop to
 * nothing, isPreviewPlaying to false. The time counter paints the playback frame while the scene
 * plays and the cursor frame otherwise. The volume button writes the player configuration and
 * pushes the value to the audio service; the zoom button turns a left-button drag into a zoom
 * percentage and a right-button drag into a scroll of the preview.
 */
#include "component/preview/PlayerControls.h"

#include "component/preview/PreviewControl.h"
#include "control/ButtonControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/XAudio2Service.h"
#include "resource/TextFormatList.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/BaseMenu.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Component {

Render::PlayerConfig& playerConfig()
{
    if (auto* playback = System::Singleton<Render::PlaybackService>::find()) {
        return playback->getConfig();
    }
    // Without the playback service, reads and writes go to one static PlayerConfig holding its
    // defaults.
    static Render::PlayerConfig defaults;
    return defaults;
}

void playPreview(bool fillBufferFirst)
{
    if (auto* playback = System::Singleton<Render::PlaybackService>::find()) {
        playback->play(fillBufferFirst);
    }
}

void stopPreview(bool returnToStart)
{
    if (auto* playback = System::Singleton<Render::PlaybackService>::find()) {
        playback->stop(returnToStart);
    }
}

bool isPreviewPlaying()
{
    const auto* edit = System::Singleton<Edit::EditService>::find();
    // A missing service or scene counts as not playing.
    return edit && edit->getCurrentScene() && edit->getCurrentScene()->editState.playing;
}

std::wstring TimeCounterControl::timeText(int frame, int rate, int scale)
{
    // Seconds are frame × scale / rate: frame 90 at rate 30 and scale 1 is 3 seconds; a zero rate
    // shows 0.
    const double seconds = rate != 0 ? static_cast<double>(frame) * scale / rate : 0.0;
    return System::formatTimeCentisecond(seconds);
}

void TimeCounterControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillBackground(solidBrush(Brush::Background));
    const auto* edit = System::Singleton<Edit::EditService>::find();
    const std::shared_ptr<Edit::Scene> scene = edit ? edit->getCurrentScene() : nullptr;
    if (!scene) {
        return;
    }
    const auto& state = scene->editState;
    const std::wstring text =
        timeText(state.playing ? state.playbackFrame : state.cursorFrame, scene->videoRate, scene->videoScale);
    IDWriteTextFormat* format = (*textFormatList)[Resource::TextFormatList::PreviewTime].createResource();
    const Control::TextSize size = Control::measureText(format, text);
    // Centred; integer division rounds an odd leftover toward the top left.
    drawText(text.c_str(), format, solidBrush(Brush::Text), (rect.width - size.width) / 2,
             (rect.height - size.height) / 2, size.width, size.height);
}

VolulmeButtonControl::VolulmeButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width,
                                           int32_t height)
    : SliderButtonControl(parent, x, y, width, height)
{
    bitmap = Bitmap::Loudspeaker;
    acceptsContextMenu = true;
    toolTipText = L"プレビュー再生の音量を変更";
}

int VolulmeButtonControl::getValue()
{
    return playerConfig().volume;
}

std::wstring VolulmeButtonControl::getValueText()
{
    return std::to_wstring(getValue()) + L"%";
}

void VolulmeButtonControl::setVolume(int volume)
{
    // Clamped to 0..100 percent before it is stored or sent.
    playerConfig().volume = std::clamp(volume, 0, 100);
    // A running playback changes its volume at once.
    if (auto* sound = System::Singleton<Media::XAudio2Service>::find()) {
        sound->setVolume(playerConfig().volume);
    }
}

void VolulmeButtonControl::addValue(int startValue, int offset)
{
    // A slider drag adds its offset to the value at the press, not to the last step.
    setVolume(startValue + offset);
}

void VolulmeButtonControl::procCaptureLost()
{
    procPaint();
    Window::ToolTips::hide();
}

void VolulmeButtonControl::procContextMenu(int, int)
{
    Window::PopupMenu menu;
    const int current = getValue();
    // Eleven presets from 0 to 100 in tens; the current volume is checked only when it equals one
    // of them.
    for (int value = 0; value <= 100; value += 10) {
        const std::wstring caption = std::to_wstring(value) + L"%";
        const Window::MenuItem item = menu.insertItem(caption.c_str(), [this, value] { setVolume(value); });
        if (value == current) {
            ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_CHECKED);
        }
    }
    menu.show();
}

ZoomButtonControl::ZoomButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                     PreviewControl& picture, int* zoom, std::function<int()> fitZoom)
    : BitmapButtonControl(parent, x, y, width, height), picture_(picture), zoom_(zoom), fitZoom_(std::move(fitZoom))
{
    bitmap = Bitmap::Magnifier;
    acceptsContextMenu = true;
    acceptsRightButton = true;
    toolTipText = L"プレビュー表示の拡大率を変更";
}

int ZoomButtonControl::dragZoom(int startZoom, int dy)
{
    // Two pixels per step, and upward drags, where dy is negative, zoom in: dy = -20 gives k = 10.
    const int k = -(dy / 2);
    // Long drags overflow the power: anything past the limits is the limit.
    const double scaled = std::pow(1.01, k) * startZoom;
    // Worked: from 100, k = 10 gives 1.01^10 × 100, about 110.5, which rounds to 110.
    int zoom = scaled > 4000.0 ? 4001 : static_cast<int>(std::lround(std::max(scaled, 0.0)));
    // Small zooms still move by one.
    if (zoom == startZoom && k != 0) {
        // From 10, k = 1 gives 10.1, which rounds back to 10, so the zoom steps to 11.
        zoom = k > 0 ? startZoom + 1 : startZoom - 1;
    }
    // The result stays within 10 to 4000 percent.
    return std::clamp(zoom, 10, 4000);
}

void ZoomButtonControl::startDrag(int x, int y, bool zoom)
{
    using Cursor = Window::Cursor;
    // The drag starts only while this button holds the capture; the mode is set and the button
    // repainted either way.
    if (mouseService->getPress().getCaptured() == this) {
        pressed = true;
        mouseService->getPress().beginDrag(x, y, zoom ? Cursor::PickColor : Cursor::SizeAll);
    }
    procPaint();
    zoomMode_ = zoom;
}

void ZoomButtonControl::procLeftButtonDown(int x, int y)
{
    startDrag(x, y, true);
    // The zoom at the press is the base; 0 or less means fit to window and is replaced on the
    // first move.
    startZoom_ = *zoom_;
    showZoomText();
}

void ZoomButtonControl::procRightButtonDown(int x, int y)
{
    startDrag(x, y, false);
    // Scroll drags measure from both bars' positions at the press.
    startX_ = picture_.horizontalBar.start;
    startY_ = picture_.verticalBar.start;
}

void ZoomButtonControl::procMouseDrag(int dx, int dy)
{
    if (!zoomMode_) {
        mouseService->getCursors().setCursor(Window::Cursor::SizeAll);
        // The picture follows the mouse: moving right by 30 lowers the horizontal start by 30.
        picture_.scrollTo(startX_ - dx, startY_ - dy);
        return;
    }
    if (startZoom_ <= 0) {
        // Without a fit callback the drag starts from 100 percent.
        startZoom_ = fitZoom_ ? fitZoom_() : 100;
    }
    *zoom_ = dragZoom(startZoom_, dy);
    // Only the video repaints during the drag.
    picture_.video.procPaint();
    showZoomText();
}

void ZoomButtonControl::procCaptureLost()
{
    procPaint();
    Window::ToolTips::hide();
}

void ZoomButtonControl::showZoomText()
{
    const std::wstring text = *zoom_ <= 0 ? L"WindowSize" : std::to_wstring(*zoom_) + L"%";
    showToolTip(text.c_str());
}

void ZoomButtonControl::procContextMenu(int, int)
{
    Window::PopupMenu menu;
    picture_.insertZoomMenu(menu);
    menu.show();
}

} // namespace Component
