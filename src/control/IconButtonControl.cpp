/*
 * Paints the icon, bitmap and check buttons and runs the press-and-hold repeat of
 * RepeatClickButtonControl. repeatTimes reads the key-repeat delay and interval from the setting
 * service when one exists, and otherwise keeps its defaults. A repeat button clicks at the press,
 * arms its timer with the delay, and on the first tick re-arms it with the interval; losing
 * capture clears the timer. Check buttons flip `checked` through the click callback that
 * setCheckCallback installs. Their procPaint fills the background and then calls the virtual
 * drawCheck, which the subclasses replace with a tick, one of two bitmaps, or a dimmed or bright
 * caption.
 */
#include "control/IconButtonControl.h"

#include "control/ControlFonts.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

#include <algorithm>

namespace Control {

namespace {

// The keyboard's repeat delay and interval as the system tells them.
struct RepeatTimes {
    // These defaults stay in effect when no SettingService singleton is found.
    UINT delay = 500;
    UINT interval = 100;
};

RepeatTimes repeatTimes()
{
    RepeatTimes times;
    if (const auto* settings = System::Singleton<Setting::SettingService>::find()) {
        // The max with 1 turns a setting of zero or below into 1 ms, so the timer never gets a
        // zero or negative period.
        times.delay = static_cast<UINT>(std::max(settings->system.keyRepeatDelayMs, 1));
        times.interval = static_cast<UINT>(std::max(settings->system.keyRepeatIntervalMs, 1));
    }
    return times;
}

constexpr Media::VectorIcon::Line checkLines[] = {{0.2f, 0.5f, 0.4f, 0.75f, 0.11f}, {0.4f, 0.75f, 0.8f, 0.25f, 0.11f}};
// The tick drawn by CheckButtonControl::drawCheck, built only from the two lines above.
constexpr Media::VectorIcon checkIcon{nullptr, nullptr, checkLines, 2};

} // namespace

void IconButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int32_t w = rect.width;
    const int32_t h = rect.height;
    if (framed || iconBrush) {
        // The background brush replaces bodyBrush only when an icon brush is also set and the
        // button is idle. Hovered or pressed, it falls back to bodyBrush. An unframed button
        // without an icon brush fills nothing but the optional background.
        const bool useBackground = backgroundBrush && iconBrush && !hovered && !pressed;
        fillRectangle(0, 0, w, h, useBackground ? solidBrush(*backgroundBrush) : bodyBrush());
    } else if (backgroundBrush) {
        fillRectangle(0, 0, w, h, solidBrush(*backgroundBrush));
    }
    if (icon != nullptr) {
        ID2D1SolidColorBrush* brush = nullptr;
        if (iconBrush) {
            brush = solidBrush(*iconBrush);
        } else {
            // With no icon brush, a framed button draws its icon in the text brush. An unframed
            // one draws it in bodyBrush, so the icon's own colour carries the state.
            brush = framed ? textBrush() : bodyBrush();
        }
        drawIcon(*icon, 0.0f, 0.0f, float(w), float(h), brush);
    }
    if (framed) {
        drawFrame();
    }
}

RepeatClickButtonControl::RepeatClickButtonControl(Window::WindowControl& parent, int32_t x, int32_t width,
                                                   const Media::VectorIcon* buttonIcon)
    : IconButtonControl(parent, x, 0, width, 0)
{
    icon = buttonIcon;
    framed = true;
}

RepeatClickButtonControl::RepeatClickButtonControl(Window::WindowControlContainer& container,
                                                   const Media::VectorIcon* buttonIcon)
    : IconButtonControl(container, 0, 0, 0, 0)
{
    icon = buttonIcon;
}

RepeatClickButtonControl::~RepeatClickButtonControl()
{
    // The timer's lambdas capture `this`, so clearing it here keeps a pending tick from clicking a
    // destroyed control.
    timer_.clear();
}

void RepeatClickButtonControl::click()
{
    if (clickCallback) {
        clickCallback(*this);
    }
}

void RepeatClickButtonControl::procLeftButtonDown(int, int)
{
    if (pressCallback) {
        pressCallback(*this);
    }
    takePress();
    // The first click happens at the press itself, before any delay.
    click();
    const RepeatTimes times = repeatTimes();
    // With delay 500 and interval 100, clicks fall at 0, 500, 600, 700 ms and so on, until
    // procCaptureLost clears the timer.
    timer_.set(times.delay, [this, times] {
        // The first tick switches to the repeat interval.
        timer_.set(times.interval, [this] { click(); });
        click();
    });
}

void RepeatClickButtonControl::procCaptureLost()
{
    timer_.clear();
    // The control repaints before the release callback runs, so the owner sees a repainted button.
    procPaint();
    if (releaseCallback) {
        releaseCallback(*this);
    }
}

void BitmapButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int32_t w = rect.width;
    const int32_t h = rect.height;
    if (backgroundBrush) {
        // Without a background brush nothing is filled. With one, a framed, hovered or pressed
        // button still uses bodyBrush instead.
        fillRectangle(0, 0, w, h, framed || hovered || pressed ? bodyBrush() : solidBrush(*backgroundBrush));
    }
    if (bitmap) {
        // The bitmap is stretched over the whole rect, whatever its own size.
        drawBitmap(Window::WindowDrawTarget::bitmap(*bitmap), 0, 0, w, h, 1.0f);
    }
    if (framed) {
        drawFrame();
    }
}

CheckButtonControl::CheckButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width,
                                       int32_t height)
    : ButtonControl(parent, x, y, width, height)
{
}

CheckButtonControl::CheckButtonControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                                       int32_t height)
    : ButtonControl(container, x, y, width, height)
{
}

void CheckButtonControl::setCheckCallback(std::function<void(CheckButtonControl&)> callback)
{
    checkCallback = std::move(callback);
    // Installing the check callback replaces any click callback set earlier. The static_cast holds
    // because this lambda is only stored in a CheckButtonControl's own clickCallback. `checked`
    // flips before checkCallback runs, so the callback sees the new state.
    clickCallback = [](ButtonControl& button) {
        auto& check = static_cast<CheckButtonControl&>(button);
        check.checked = !check.checked;
        if (check.checkCallback) {
            check.checkCallback(check);
        }
    };
}

void CheckButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    ID2D1SolidColorBrush* background = nullptr;
    // A framed, checked button keeps the body colour even when idle. The provider is consulted
    // only in the idle case.
    if (hovered || pressed || (framed && checked)) {
        background = bodyBrush();
    } else {
        background = backgroundProvider ? backgroundProvider() : solidBrush(Brush::Grouping);
    }
    fillRectangle(0, 0, rect.width, rect.height, background);
    drawCheck();
    if (framed) {
        drawFrame();
    }
}

void CheckButtonControl::drawCheck()
{
    if (checked) {
        // The tick sits in a square at the top-left whose side is the shorter edge. A 40×24 button
        // gets a 24×24 tick at 0, 0, not a centred one.
        const float m = float(std::min(rect.width, rect.height));
        drawIcon(checkIcon, 0.0f, 0.0f, m, m, solidBrush(Brush::Text));
    }
}

CheckBitmapButtonControl::CheckBitmapButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width,
                                                   int32_t height)
    : CheckButtonControl(parent, x, y, width, height)
{
    // Overrides the framed default of CheckButtonControl.
    framed = false;
}

CheckBitmapButtonControl::CheckBitmapButtonControl(Window::WindowControlContainer& container, int32_t x, int32_t y,
                                                   int32_t width, int32_t height)
    : CheckButtonControl(container, x, y, width, height)
{
    framed = false;
}

void CheckBitmapButtonControl::drawCheck()
{
    // When the bitmap chosen for the current state is empty, nothing is drawn over the background.
    if (const std::optional<Bitmap>& shown = checked ? checkedBitmap : uncheckedBitmap) {
        drawBitmap(Window::WindowDrawTarget::bitmap(*shown), 0, 0, rect.width, rect.height, 1.0f);
    }
}

void CheckTextButtonControl::drawCheck()
{
    if (caption.empty()) {
        return;
    }
    IDWriteTextFormat* format = ControlFonts::get()[Resource::TextFormatList::Control].createResource();
    const TextSize text = measureText(format, caption);
    // The caption is centred with a margin of at least 2. Width 60 with text 40 gives x 10; text
    // 70 gives -5, which is raised to 2.
    const int32_t x = std::max((rect.width - text.width) / 2, 2);
    const int32_t y = std::max((rect.height - text.height) / 2, 2);
    drawText(caption.c_str(), format, solidBrush(checked ? Brush::Text : Brush::TextDisable), x, y, 0, 0);
}

} // namespace Control
