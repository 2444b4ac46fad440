/*
 * Keeps a seconds field and a frames field in step, at rate/scale frames per second. Every
 * EN_UPDATE notification runs updateLength. It compares each field's trimmed text with the text
 * last seen, converts from the field that changed, and writes the result into the other field. The
 * written text is stored before SetWindowTextW raises its own notification, so that notification
 * finds nothing new. Dialog initialisation runs the first sync.
 */
#include "dialog/FrameLengthDialog.h"

#include "dialog/DialogItemNumber.h"
#include "system/NumberParse.h"
#include "system/Text.h"

#include <climits>
#include <cmath>

namespace Dialog {

namespace {

// Trims ASCII spaces only; "  12 " gives "12" and an all-space text gives an empty one.
std::wstring trimSpaces(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

} // namespace

// A non-positive rate or scale becomes 1, so neither conversion ever divides by zero.
FrameLengthDialog::FrameLengthDialog(const wchar_t* title, int rate, int scale)
    : DialogTemplate(title), rate_(rate > 0 ? rate : 1), scale_(scale > 0 ? scale : 1)
{
    buttonMode = ButtonMode::neverOk;
}

void FrameLengthDialog::addLengthItems(int frames, int maxFrames)
{
    // frames × scale / rate; 60 frames at 30000/1001 is 2.002 seconds.
    const double seconds = static_cast<double>(scale_) * frames / rate_;
    // Computed in double so that 2000000000 × 1001 cannot overflow int.
    const double maxSeconds = static_cast<double>(maxFrames) * scale_ / rate_;
    secondsItem = addItemNumber(L"秒数指定", seconds, 0.0, maxSeconds);
    framesItem = addItemInteger(L"フレーム数指定", frames, 0, maxFrames);
}

std::wstring FrameLengthDialog::framesToSeconds(const std::wstring& frames) const
{
    const System::NumberResult<int> value = System::parseLeadingInt(frames);
    if (!value.ok()) {
        return {};
    }
    return System::toNumberString(static_cast<double>(scale_) * value.value / rate_);
}

std::wstring FrameLengthDialog::secondsToFrames(const std::wstring& seconds) const
{
    // "nan" and "inf" read as numbers and give 0 below.
    const System::NumberResult<double> value = System::parseLeadingDouble(seconds);
    if (!value.ok()) {
        return {};
    }
    // rate × seconds / scale, rounded to the nearest frame: 2.002 seconds at 30000/1001 is 60060 /
    // 1001 = 60.
    const double frames = std::round(static_cast<double>(rate_) * value.value / scale_);
    // NaN, infinity or a value beyond int would make the cast undefined, so each of these writes
    // "0" instead.
    if (!std::isfinite(frames) || frames < INT_MIN || frames > INT_MAX) {
        return L"0";
    }
    return std::to_wstring(static_cast<int>(frames));
}

void FrameLengthDialog::updateLength()
{
    // The controls exist only while the dialog window is open; before that there is nothing to
    // sync.
    if (framesItem == nullptr || secondsItem == nullptr || framesItem->control == nullptr ||
        secondsItem->control == nullptr) {
        return;
    }
    const std::wstring frames = trimSpaces(DialogItem::getControlText(framesItem->control));
    const bool framesChanged = frames != lastFramesText;
    lastFramesText = frames;
    const std::wstring seconds = trimSpaces(DialogItem::getControlText(secondsItem->control));
    const bool secondsChanged = seconds != lastSecondsText;
    lastSecondsText = seconds;
    // When both fields changed at once, the frames field wins and the seconds field is rewritten.
    if (framesChanged) {
        lastSecondsText = framesToSeconds(frames);
        ::SetWindowTextW(secondsItem->control, lastSecondsText.c_str());
    } else if (secondsChanged) {
        lastFramesText = secondsToFrames(seconds);
        ::SetWindowTextW(framesItem->control, lastFramesText.c_str());
    }
}

bool FrameLengthDialog::procMessage(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        updateLength();
    }
    return false;
}

} // namespace Dialog
