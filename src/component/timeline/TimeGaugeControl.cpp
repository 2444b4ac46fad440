/*
 * Draws the timeline ruler and passes its input on. Paint shades the frame-range selection, steps
 * ticks and hh:mm:ss.cc labels from the displayed frame to the right edge, and marks the cursor,
 * all read from the owner's view state at paint time. Presses and the wheel go to the owner's
 * object area. The context menu puts range clearing ahead of the owner's window menu, and every
 * FrameRangeSelection event repaints.
 */
#include "component/timeline/TimeGaugeControl.h"

#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "control/ControlFonts.h"
#include "edit/EditService.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace Component {

// Placed at the layer header's width with zero size; procPaint draws nothing until the rect has a
// width and a height.
TimeGaugeControl::TimeGaugeControl(Window::WindowControl& parent, EditComponent& owner)
    : EventInstance(owner.edit.getEvents()), WindowControlRenderTarget(parent, owner.layerHeaderWidth, 0, 0, 0),
      owner_(owner)
{
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
    // The range arguments are ignored because procPaint reads the range from the view.
    addListener<Event::ListenerType::FrameRangeSelection>([this](int, int) { procPaint(); });
}

// Frames per 10 DPI-scaled pixels. At scale 1.0 and zoom 10000 this is 10 * 10000 / 10000 = 10,
// and at zoom 2500 it is 40. At zoom 200000 the computed 0 is raised to 1, and a zoom at or below
// 0 counts as 1.
int64_t TimeGaugeControl::tickStep(int zoom, float dpiScale)
{
    const int64_t pixels = std::lround(10.0f * dpiScale);
    return std::max<int64_t>(pixels * 10000 / std::max(zoom, 1), 1);
}

// Seconds are scale * frame / rate, with a rate at or below 0 taken as 1. Rate 30, scale 1 and
// frame 4515 give 150.5 seconds, printed as 00:02:30.50.
std::wstring TimeGaugeControl::labelText(int64_t frame, int rate, int scale)
{
    const double seconds = static_cast<double>(scale) * static_cast<double>(frame) / std::max(rate, 1);
    const int64_t whole = static_cast<int64_t>(seconds);
    wchar_t text[48];
    std::swprintf(text, std::size(text), L"%02lld:%02lld:%02lld.%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole % 3600 / 60), static_cast<long long>(whole % 60),
                  static_cast<long long>(static_cast<int64_t>(seconds * 100) % 100));
    return text;
}

void TimeGaugeControl::procLeftButtonDown(int x, int y)
{
    owner_.objectArea->forwardPress(*this, x, y, false);
}

void TimeGaugeControl::procRightButtonDown(int x, int y)
{
    owner_.objectArea->forwardPress(*this, x, y, true);
}

void TimeGaugeControl::procMouseWheel(int x, int y, int delta)
{
    EditLayerObjectControl& area = *owner_.objectArea;
    // The wheel point moves from this control's coordinates into the area's by the difference of
    // the two rect origins.
    area.procMouseWheel(x + rect.x - area.rect.x, y + rect.y - area.rect.y, delta);
}

void TimeGaugeControl::procContextMenu(int, int)
{
    Window::PopupMenu menu;
    Edit::SceneEditState& view = owner_.view();
    const bool hasRange = view.rangeStart >= 0 && view.rangeEnd >= 0;
    const Window::MenuItem clear = menu.insertItem(L"フレーム範囲選択を解除", [this] {
        // The state is read again when the item runs, so a range already cleared sends no second
        // event.
        Edit::SceneEditState& state = owner_.view();
        if (state.rangeStart < 0 || state.rangeEnd < 0) {
            return;
        }
        state.rangeStart = state.rangeEnd = -1;
        owner_.edit.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(-1, -1);
    });
    if (!hasRange) {
        ::EnableMenuItem(clear.menu, clear.commandId, MF_BYCOMMAND | MF_GRAYED);
    }
    menu.insertSeparator();
    owner_.createWindowMenu(menu);
    menu.show();
}

void TimeGaugeControl::procPaint()
{
    if (!canPaint() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    Resource::TextFormat& format = Control::ControlFonts::get()[Resource::TextFormatList::TimeGauge];
    const int mid = h / 2;
    const int minorTop = static_cast<int>(h * 0.75);
    // The label text starts one font height above the middle, plus one pixel, so it ends near the
    // middle, where major ticks begin; minor ticks begin at three quarters of the height.
    const int labelTop = static_cast<int>(std::lround(h * 0.5 - format.getHeight())) + 1;
    fillBackground(solidBrush(Brush::Background));

    const Edit::SceneEditState& view = owner_.view();
    if (view.rangeStart >= 0 && view.rangeEnd >= 0) {
        fillRectangle(0, mid + 1, w, h, solidBrush(Brush::FrameRangeOutside));
        // The band runs to the left of rangeEnd + 1, so the end frame is included.
        fillRectangle(static_cast<int32_t>(owner_.px(view.rangeStart)), mid + 1,
                      static_cast<int32_t>(owner_.px(int64_t(view.rangeEnd) + 1)), h,
                      solidBrush(Brush::FrameRangeSelect));
    }

    const auto* settings = System::Singleton<Setting::SettingService>::find();
    const int64_t tick = tickStep(view.zoom.value, settings ? settings->system.dpiScale : 1.0f);
    const int64_t labelStep = tick * 10;
    const Edit::Scene& scene = owner_.scene();
    // Starts at the label boundary at or before the displayed frame, so labels land on multiples
    // of labelStep: tick 10, labelStep 100 and displayFrame 1234 start at 1200.
    int64_t frame = view.displayFrame - view.displayFrame % labelStep;
    // Ticks left of the view still draw their label, so a label that starts off-screen shows its
    // visible part; only the lines need x >= 0.
    for (int64_t x = owner_.px(frame); x < w; frame += tick, x = owner_.px(frame)) {
        const bool label = frame % labelStep == 0;
        if (label) {
            const std::wstring text = labelText(frame, scene.videoRate, scene.videoScale);
            drawText(text.c_str(), format.createResource(), solidBrush(Brush::Text), static_cast<int32_t>(x), labelTop,
                     static_cast<int32_t>(w - x), h - labelTop);
        }
        if (x >= 0) {
            drawLine(static_cast<int32_t>(x), label ? mid : minorTop, static_cast<int32_t>(x), h,
                     solidBrush(Brush::Border), 1, nullptr);
        }
    }

    const int64_t l = owner_.px(view.cursorFrame);
    const int64_t r = owner_.px(int64_t(view.cursorFrame) + 1);
    if (r >= 0 && l < w) {
        // A cursor frame narrower than 2 pixels becomes a 1-pixel line, and a wider one a filled
        // span.
        if (r - l < 2) {
            drawLine(static_cast<int32_t>(l), 0, static_cast<int32_t>(l), h, solidBrush(Brush::FrameCursor), 1,
                     nullptr);
        } else {
            fillRectangle(static_cast<int32_t>(l), 0, static_cast<int32_t>(r), h, solidBrush(Brush::FrameCursorWide));
        }
    }
}

} // namespace Component
