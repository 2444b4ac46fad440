/*
 * Edits one number held as an integer count of its smallest step. setRange turns the range and
 * step, passed through the optional shown-unit conversion, into integer minimum, maximum and scale
 * (counts per shown unit), and setValue and getValue convert between that count and stored units.
 * Changes go through changeTo or setText, which rebuild the text, refresh what is shown and
 * repaint the value button. The value button turns drags into counts using dragRatio, coarseUnit
 * and fineUnit from updateDragRatio, and begin and end bracket each user edit once. setConversion
 * takes effect only at the next setRange.
 */
#include "control/SliderInputControl.h"

#include "control/ControlFonts.h"
#include "resource/TextFormat.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/KeyState.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace Control {

namespace {

using Cursor = Window::Cursor;

// Halves away from zero.
int roundToInt(double x)
{
    // Clamping before lround makes out-of-range inputs saturate instead of overflowing the
    // conversion, so 3e9 gives 2147483647.
    return static_cast<int>(std::lround(std::clamp(x, -2147483648.0, 2147483647.0)));
}

// The next smaller unit: an even unit halves, an odd one is divided by 5.
int smallerUnit(int unit)
{
    // The chain from 1000 runs 500, 250, 125, 25, 5, 1; callers stop at 1, because 1 / 5 would
    // give 0.
    return unit % 2 == 0 ? unit / 2 : unit / 5;
}

} // namespace

SliderMoveMode SliderOptions::getMoveMode() const
{
    // The stored number is matched against the enum's numbers, so unknown numbers fall to the
    // default branch.
    switch (moveMode) {
    case static_cast<int>(SliderMoveMode::FixedStep):
        return SliderMoveMode::FixedStep;
    case static_cast<int>(SliderMoveMode::ScreenWidth):
        return SliderMoveMode::ScreenWidth;
    default:
        return SliderMoveMode::SliderWidth;
    }
}

System::Seam<SliderInputControl::OptionsReader>& SliderInputControl::optionsReader()
{
    // Until another reader is installed, the options are a default SliderOptions, which holds the
    // Setting::Defaults values.
    static System::Seam<OptionsReader> seam(System::SeamThread::Ui, [] { return SliderOptions{}; });
    return seam;
}

SliderOptions SliderInputControl::readOptions()
{
    // Each call goes through the reader installed at that moment, so option changes apply at the
    // next drag, hover or layout without notifying the slider.
    return optionsReader().get()();
}

SliderInputControl::SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t height)
    : WindowControlRenderTarget(parent, x, y, 0, height)
{
    IDWriteTextFormat* format = ControlFonts::get()[Resource::TextFormatList::EditControl].createResource();
    // The widest expected text is measured once; procMove compares it with the control's width to
    // decide whether the arrow buttons fit.
    textWidth_ = measureText(format, L"-999999.000").width;
    // Limits which characters the typing field accepts.
    edit.setInputFilter(L"[0-9+-.]");
    edit.visible = false;
    edit.centerHorizontally = true;
    edit.centerVertically = true;
    edit.acceptsWheel = true;
    // Each edit in the typing field is parsed at once with no offset, so the value follows the
    // text as it is typed.
    edit.changeCallback = [this](EditControl& typed) { setText(typed.text, 0); };
    decrement.clickCallback = [this](ButtonControl&) { stepValue(-1); };
    increment.clickCallback = [this](ButtonControl&) { stepValue(1); };
    // Both arrows open an edit on press and close it on release, so a held, repeating arrow yields
    // one begin and end pair around many steps.
    for (RepeatClickButtonControl* arrow : {&decrement, &increment}) {
        arrow->pressCallback = [this](RepeatClickButtonControl&) { begin(); };
        arrow->releaseCallback = [this](RepeatClickButtonControl&) { end(); };
    }
    procMove();
}

void SliderInputControl::begin()
{
    // The editing flag makes repeated calls harmless, so beginCallback runs once per edit however
    // many presses or typed changes arrive.
    if (!editing) {
        editing = true;
        if (beginCallback) {
            beginCallback(*this);
        }
    }
}

void SliderInputControl::end()
{
    if (editing) {
        editing = false;
        if (endCallback) {
            endCallback(*this);
        }
    }
}

void SliderInputControl::setConversion(Conversion toShown, Conversion fromShown, double shownStep)
{
    // Only stored here; the range, scale and value are recomputed when setRange runs next.
    toShown_ = std::move(toShown);
    fromShown_ = std::move(fromShown);
    shownStep_ = shownStep;
}

void SliderInputControl::setRange(double initial, double minimumValue, double maximumValue, double step)
{
    // The unconverted value is kept because setValue applies toShown_ itself.
    const double stored = initial;
    if (toShown_) {
        initial = toShown_(initial, false);
        minimumValue = toShown_(minimumValue, false);
        maximumValue = toShown_(maximumValue, false);
        // With a conversion the caller's step is replaced by the shown step, since the counts are
        // in shown units.
        step = shownStep_;
    }
    // Step 0.001 over 0 to 5 gives minimum 0, maximum 5000, scale 1000 and decimals 3.
    initialValue = roundToInt(initial / step);
    minimum = roundToInt(minimumValue / step);
    maximum = roundToInt(maximumValue / step);
    // The max keeps scale at least 1 when the step exceeds 1, as 1 / 5 rounds to 0.
    scale = std::max(roundToInt(1.0 / step), 1);
    decimals = static_cast<int>(std::log10(double(scale)));
    // The value is re-derived under the new scale; setValue clamps it to the new limits.
    setValue(stored);
    // The drag ratio depends on the range and scale just set.
    updateDragRatio();
}

void SliderInputControl::setValue(double stored)
{
    const double shown = toShown_ ? toShown_(stored, false) : stored;
    // Scale 1000 and shown 1.2345 give 1234.5, rounded to 1235, then clamped; changeTo gets false
    // here, so a programmatic set does not call changeCallback.
    const int newValue = std::clamp(roundToInt(double(scale) * shown), minimum, maximum);
    // value starts at the int maximum, so the first setValue normally differs and builds the text.
    if (newValue != value) {
        changeTo(newValue, false);
    }
}

double SliderInputControl::getValue() const
{
    // A count of 1235 at scale 1000 reads back as 1.235 shown units.
    const double shown = double(value) / double(scale);
    return fromShown_ ? fromShown_(shown, false) : shown;
}

void SliderInputControl::updateText()
{
    // With a zeroText set, zero leaves text empty and the value button draws zeroText in its
    // place.
    if (value == 0 && !zeroText.empty()) {
        text.clear();
        return;
    }
    // Digits come from the absolute value as long long, so even the most negative int formats
    // without overflow; the sign is added at the end.
    std::wstring digits = std::to_wstring(std::llabs(static_cast<long long>(value)));
    if (decimals > 0) {
        // Zeros are padded so a digit precedes the point: count 5 with 3 decimals becomes 0005,
        // then 0.005; -1234 becomes 1.234, then -1.234.
        while (static_cast<int>(digits.size()) <= decimals) {
            digits.insert(0, 1, L'0');
        }
        digits.insert(digits.size() - static_cast<size_t>(decimals), 1, L'.');
    }
    text = value < 0 ? L"-" + digits : digits;
}

void SliderInputControl::changeTo(int newValue, bool notify)
{
    value = newValue;
    updateText();
    edit.text = text;
    // The caret goes to the end of the rewritten text.
    edit.caret = static_cast<int>(edit.text.size());
    edit.updateTextLayout();
    edit.updateScroll();
    // The value button draws the text, so it is repainted here.
    button.procPaint();
    if (notify && changeCallback) {
        changeCallback(*this);
    }
}

bool SliderInputControl::stepValue(int units)
{
    // At a limit the clamp leaves the value unchanged and false is returned, so repeated arrow
    // clicks there do nothing and do not notify.
    const int newValue = std::clamp(value + units, minimum, maximum);
    if (newValue == value) {
        return false;
    }
    changeTo(newValue, true);
    return true;
}

void SliderInputControl::setText(const std::wstring& typed, int offset)
{
    // Typing counts as an edit; it is closed when the focus changes through setEditFocus.
    begin();
    wchar_t* end = nullptr;
    // wcstod reads the leading number and sets end to where it stopped, so trailing characters are
    // ignored.
    const double parsed = std::wcstod(typed.c_str(), &end);
    int newValue = 0;
    // A parsed number sets the value, an empty text restores the initial value, and text with no
    // leading number, such as a lone minus sign, returns without changing anything.
    if (!typed.empty() && end != typed.c_str()) {
        const double scaled = std::clamp(double(scale) * parsed, -2147483648.0, 2147483647.0);
        newValue = std::clamp(roundToInt(scaled) + offset, minimum, maximum);
    } else if (typed.empty()) {
        newValue = std::clamp(initialValue, minimum, maximum);
    } else {
        return;
    }
    // Unlike changeTo, the typing field is not rewritten, so the user's text and caret stay as
    // typed while the button shows the formatted value.
    if (newValue != value) {
        value = newValue;
        updateText();
        button.procPaint();
        if (changeCallback) {
            changeCallback(*this);
        }
    }
}

void SliderInputControl::updateDragRatio()
{
    const SliderOptions options = readOptions();
    // dragRatio is counts per pixel of drag. FixedStep moves one shown unit (scale counts) per
    // pixel, ScreenWidth spreads the range over the screen width (1920 without a setting service)
    // and SliderWidth over the control's width.
    float span = float(maximum) - float(minimum);
    float divisor = 1.0f;
    const SliderMoveMode mode = options.getMoveMode();
    if (mode == SliderMoveMode::FixedStep) {
        span = float(scale);
    } else if (mode == SliderMoveMode::ScreenWidth) {
        const auto* settings = System::Singleton<Setting::SettingService>::find();
        divisor = float(settings != nullptr ? settings->system.screenWidth : 1920);
    } else {
        divisor = float(std::max(clippedRect.width, 1));
    }
    // The ratio is capped at ten shown units per pixel, scaled by the move ratio percentage and
    // kept at no less than 0.05 counts per pixel.
    dragRatio = std::min(float(scale) * 10.0f, span / divisor);
    dragRatio = std::max(0.05f, float(options.moveRatio) / 100.0f * dragRatio);
    coarseUnit = scale;
    // Range 0 to 5000 counts over 200 px at 100 percent gives dragRatio 25; coarseUnit runs 1000,
    // 500, 250, 125, 25 and stops, and fineUnit stops at 1, the first unit whose tenfold is at
    // most 25.
    while (float(coarseUnit) > dragRatio && coarseUnit > 1) {
        coarseUnit = smallerUnit(coarseUnit);
    }
    fineUnit = scale;
    while (10.0f * float(fineUnit) > dragRatio && fineUnit > 1) {
        fineUnit = smallerUnit(fineUnit);
    }
}

void SliderInputControl::placeChild(Window::WindowControl& child, int32_t x, int32_t width)
{
    // Only layout values are set here; children.updateLayout in procMove resolves them into
    // rectangles.
    child.layoutX = x;
    child.layoutY = 0;
    child.layoutWidth = width;
    child.layoutHeight = 0;
}

void SliderInputControl::procMove()
{
    // Half the height is the width of each arrow; the arrows show unless hidden, and only when
    // forced or when the widest text fits beside both.
    const int half = rect.height / 2;
    const bool buttons = !hideButtons && (forceButtons || rect.width >= textWidth_ + 2 * half);
    decrement.visible = buttons;
    increment.visible = buttons;
    if (buttons) {
        placeChild(decrement, 0, half);
        placeChild(increment, -half, 0);
        placeChild(button, half, -half);
        placeChild(edit, half, -half);
    } else {
        placeChild(decrement, 0, 1);
        placeChild(increment, 0, 1);
        placeChild(button, 0, 0);
        placeChild(edit, 0, 0);
    }
    children.updateLayout();
    if (!buttons) {
        // Hidden arrows are collapsed to an empty rectangle at the control's corner after layout,
        // replacing the one updateLayout gave them.
        decrement.setRect(rect.x, rect.y, rect.x, rect.y);
        increment.setRect(rect.x, rect.y, rect.x, rect.y);
    }
    // A width change alters the SliderWidth ratio, so it is recomputed on every move.
    updateDragRatio();
}

void SliderInputControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    // Children paint in this order, so the typing field is drawn last, above the value button.
    decrement.procPaint();
    increment.procPaint();
    button.procPaint();
    edit.procPaint();
}

void SliderInputControl::setEditFocus(bool gain)
{
    // Any open edit is ended before the typing field and value button swap.
    end();
    edit.swapWithButton(gain, text);
}

SliderInputControl::SliderButton::SliderButton(SliderInputControl& owner, Window::WindowControlContainer& container)
    : ButtonControl(container, 0, 0, 0, 0), owner_(owner)
{
}

bool SliderInputControl::SliderButton::readModifiers()
{
    const bool shift = mouseService->isShiftHeldForMouse();
    const bool newFine = shift;
    // Shift always selects fine movement; with directMove set, direct movement applies unless
    // Shift is held, otherwise only while Alt is down.
    const bool newDirect = readOptions().directMove != 0 ? !shift : Window::isKeyDown(VK_MENU);
    // The result tells whether either mode flipped since the last read; procMouseDrag uses it to
    // restart the drag.
    const bool changed = newFine != fine || newDirect != direct;
    fine = newFine;
    direct = newDirect;
    return changed;
}

void SliderInputControl::SliderButton::procLeftButtonDown(int x, int y)
{
    owner_.begin();
    // The press starts a drag with a hidden or slide cursor, depending on the owner's hideCursor.
    mouseService->getPress().beginDrag(x, y, owner_.hideCursor ? Cursor::Hidden : Cursor::SlideNS);
    dragStartValue = owner_.value;
    dragStartX = x;
    moved = false;
    // Both flags are cleared so this first read starts from a known state; its result is ignored
    // here.
    fine = false;
    direct = false;
    readModifiers();
    // In direct mode the press alone jumps the value to the pointer's position.
    if (direct) {
        procMouseDrag(0, 0);
    }
    procPaint();
}

void SliderInputControl::SliderButton::procMouseDrag(int dx, int dy)
{
    // moved stays true once any motion happens; procLeftButtonUp uses it to tell a click from a
    // drag.
    moved = moved || dx != 0 || dy != 0;
    if (readModifiers()) {
        // Restart from here: the offset counts from 0 again.
        POINT point{};
        ::GetCursorPos(&point);
        ::ScreenToClient(hwnd, &point);
        mouseService->getPress().moveDragOrigin(point.x, point.y);
        // dragStartX advances by dx so direct mode still tracks the pointer's position, while the
        // relative modes restart from the current value with a zero offset.
        dragStartX += dx;
        dragStartValue = owner_.value;
        dx = 0;
    }
    SliderInputControl& slider = owner_;
    int newValue = 0;
    if (direct) {
        const long long span = static_cast<long long>(slider.maximum) - slider.minimum;
        // The offset is the pointer's x within the slider: 50 px into a 200 px slider over 0 to
        // 5000 gives 5000 * 50 / 200 = 1250. Working in long long keeps span times offset from
        // overflowing.
        const long long offset = dragStartX + dx + rect.x - slider.rect.x;
        newValue = static_cast<int>(slider.minimum + span * offset / std::max(slider.rect.width, 1));
    } else if (fine) {
        // Each pixel moves fineUnit counts.
        newValue = dx * slider.fineUnit + dragStartValue;
    } else {
        // The offset is snapped toward zero to a multiple of coarseUnit, not the value: n = 8 with
        // coarseUnit 5 gives 5, and n = -8 gives -5.
        const int n = static_cast<int>(std::lround(float(dx) * slider.dragRatio));
        newValue = dragStartValue + n - n % slider.coarseUnit;
    }
    newValue = std::clamp(newValue, slider.minimum, slider.maximum);
    if (newValue != slider.value) {
        slider.changeTo(newValue, true);
    }
}

bool SliderInputControl::SliderButton::procDragKeyDown(int key)
{
    // Only Left and Right are handled during a drag; false passes other keys on.
    if (key != VK_LEFT && key != VK_RIGHT) {
        return false;
    }
    const int step = key == VK_LEFT ? -1 : 1;
    // The start value moves with the key, so later drag motion in the relative modes keeps the
    // step; changeTo is told not to call changeCallback.
    dragStartValue += step;
    const int newValue = std::clamp(owner_.value + step, owner_.minimum, owner_.maximum);
    if (newValue != owner_.value) {
        owner_.changeTo(newValue, false);
    }
    return true;
}

void SliderInputControl::SliderButton::procLeftButtonUp(int, int)
{
    // A press without motion, outside direct mode, or any double click opens the typing field.
    if ((!moved && !direct) || mouseService->getPress().isDoubleClick()) {
        owner_.setEditFocus(true);
    }
}

void SliderInputControl::SliderButton::procCaptureLost()
{
    // Losing capture closes the edit opened at the press and repaints without the pressed look.
    owner_.end();
    procPaint();
}

void SliderInputControl::SliderButton::procMouseMove(int, int)
{
    // With directMove off, hovering shows the horizontal slide cursor.
    if (readOptions().directMove == 0) {
        mouseService->getCursors().setCursor(Cursor::SlideWE);
    }
}

void SliderInputControl::SliderButton::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    // A control that does not accept the mouse is drawn as a flat fill without text.
    if (!owner_.acceptsMouse) {
        fillRectangle(0, 0, w, h, solidBrush(Brush::Grouping));
        return;
    }
    const SliderInputControl& slider = owner_;
    if (pressed || hovered) {
        fillRectangle(0, 0, w, h, solidBrush(pressed ? Brush::ButtonBodySelect : Brush::ButtonBodyHover));
        // The 4 px marker spans 0 to w - 4 across the range, so w = 104 and a value midway give x
        // = 50; a non-empty range keeps the divisor above zero.
        if (slider.showPosition && slider.minimum < slider.maximum && w >= 9) {
            const int x = static_cast<int>(std::lround(double(slider.value - slider.minimum) * double(w - 4) /
                                                       double(slider.maximum - slider.minimum)));
            fillRectangle(x, 0, x + 4, h, solidBrush(Brush::SliderCursor));
        }
    } else {
        fillRectangle(0, 0, w, h, solidBrush(Brush::ButtonBody));
        // The edge marks, two bars per side, appear only in the idle look and on buttons wider
        // than 8 px.
        if (w > 8) {
            ID2D1SolidColorBrush* border = solidBrush(Brush::Border);
            if (slider.leftMark) {
                fillRectangle(0, 0, 2, h, border);
                fillRectangle(3, 0, 4, h, border);
            }
            if (slider.rightMark) {
                fillRectangle(w - 4, 0, w - 3, h, border);
                fillRectangle(w - 2, 0, w, h, border);
            }
        }
    }
    const std::wstring& shown = slider.value == 0 && !slider.zeroText.empty() ? slider.zeroText : slider.text;
    if (!shown.empty()) {
        IDWriteTextFormat* format = ControlFonts::get()[Resource::TextFormatList::EditControl].createResource();
        const TextSize size = measureText(format, shown);
        drawText(shown.c_str(), format, solidBrush(Brush::Text), (w - size.width) / 2, (h - size.height) / 2, 0, 0);
    }
}

void SliderInputControl::SliderEdit::procMouseWheel(int, int, int delta)
{
    // Wheel up steps down one count and wheel down steps up, starting from the field's current
    // text, which is then replaced by the formatted value.
    owner_.setText(text, delta > 0 ? -1 : 1);
    text = owner_.text;
    caret = static_cast<int>(text.size());
    updateTextLayout();
    updateScroll();
    procPaint();
}

void SliderInputControl::SliderEdit::setFocus(bool gain)
{
    // Focus changes go to the owner, which ends any edit and swaps field and button.
    owner_.setEditFocus(gain);
}

} // namespace Control
