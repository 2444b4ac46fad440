/*
 * Draws the footer strip along the bottom of the main window. It shows fixed left and right texts,
 * or a progress message that replaces the left text, with an optional filled bar. setFooterText
 * and setProgressText store their strings and repaint only when something has changed.
 * repaintFooter draws only when a main window exists, and paintFooter lays everything out from the
 * dock size and the stored texts. setProgressText also switches the mouse cursor between wait and
 * arrow whenever the message appears or clears.
 */
#include "window/WindowService.h"

#include "setting/Metric.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Window {

namespace {

using Style = WindowRenderTarget::StyleColor;

// Returns the text as given when there is no translate service or translation is inactive;
// otherwise it looks the text up in the service's message table.
std::wstring translateMessage(const wchar_t* text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (!translate || !Translate::TranslateService::isActive()) {
        return text;
    }
    return Translate::TranslateService::findText(translate->message, text);
}

} // namespace

void WindowService::setFooterText(const wchar_t* left, const wchar_t* right)
{
    bool changed = false;
    // A null argument leaves that side unchanged, and an equal string does not count as a change,
    // so repeating the same texts draws nothing.
    for (auto [text, stored] : {std::pair{left, &footerLeft_}, std::pair{right, &footerRight_}}) {
        if (text && *stored != text) {
            *stored = text;
            changed = true;
        }
    }
    if (changed) {
        repaintFooter();
    }
}

void WindowService::setProgressText(const wchar_t* text, const wchar_t* detail, float progress)
{
    std::wstring result = translateMessage(text);
    // No text and no detail is no progress: a lone space would hide the footer's own text.
    if (detail && (*detail != L'\0' || !result.empty())) {
        result += L" ";
        result += detail;
    }
    // With the same message, only the progress value can differ, so the cursor is left alone.
    if (result == progressText_) {
        // NaN never equals itself: it always repaints.
        if (!(progress == progress_)) {
            progress_ = progress;
            repaintFooter();
        }
        return;
    }
    progressText_ = std::move(result);
    if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
        // As the default, so that the next mouse move does not take the wait cursor away.
        const auto cursor = progressText_.empty() ? Cursor::Arrow : Cursor::Wait;
        mouse->getCursors().setDefaultCursor(cursor);
        mouse->getCursors().setCursor(cursor);
        mouse->getCursors().updateWindowCursor();
    }
    progress_ = progress;
    repaintFooter();
}

void WindowService::repaintFooter()
{
    // With no window there is nothing to draw on; the stored texts appear with the next layout or
    // paint.
    if (!mainWindow_.get()) {
        return;
    }
    // paintFooter opens no scope of its own, so this call wraps it, as relayout and paintWindow
    // do.
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    paintFooter();
}

void WindowService::paintFooter()
{
    const int32_t s = Setting::Metric::WindowSeparatorSize;
    // dock_.height is the window height plus s minus the footer height, so top equals the window
    // height minus the footer height, e.g. 600 - 24 = 576.
    const int32_t top = dock_.height - s;
    // dock_.width is the window width plus s minus 2, so w comes back to the window width; it is
    // clamped at 0 for a collapsed window.
    const int32_t w = std::max(dock_.width + 2 - s, 0);
    const int32_t h = Setting::Metric::FooterHeight;
    if (progressText_.empty()) {
        renderTarget_.fillRectangle(0, top, w, top + h, Style::Footer);
    } else {
        renderTarget_.fillRectangle(0, top, w, top + h, Style::FooterProgress);
        if (progress_ > 0.0f) {
            // Example: w 800 and progress 0.25 give a 200-pixel bar. Progress above 1 fills the
            // whole width, and zero, negative or NaN progress draws no bar because the test above
            // is false.
            const auto bar = static_cast<int32_t>(static_cast<float>(w) * std::min(progress_, 1.0f));
            renderTarget_.fillRectangle(0, top, bar, top + h, Style::FooterProgressBar);
        }
    }
    // The integer division comes first: a footer 24 high gives an 8-pixel margin.
    const float m = static_cast<float>(h / 3);
    const std::wstring& left = progressText_.empty() ? footerLeft_ : progressText_;
    const D2D1_SIZE_F rightSize = renderTarget_.measureText(footerRight_);
    const D2D1_SIZE_F leftSize = renderTarget_.measureText(left);
    // The right text is right-aligned, one margin in from the footer's right end.
    const float rightX = static_cast<float>(w) - std::ceil(rightSize.width) - m;
    renderTarget_.drawText(footerRight_, rightX, static_cast<float>(top) + (h - std::ceil(rightSize.height)) / 2.0f,
                           0.0f, static_cast<float>(w), Style::Text);
    // The left text stops one margin before the right text and never passes the window width; a
    // clip under one pixel becomes 0.
    float clip = std::min(static_cast<float>(dock_.width - s + 2), rightX - m);
    if (clip < 1.0f) {
        clip = 0.0f;
    }
    renderTarget_.drawText(left, m, static_cast<float>(top) + (h - std::ceil(leftSize.height)) / 2.0f, 0.0f, clip,
                           Style::Text);
}

} // namespace Window
