/*
 * Draws, focuses, scrolls and routes mouse input for the editor. Each text change goes through
 * updateTextLayout, which rebuilds the DirectWrite layout and the hit test. hitCaret,
 * updateScroll, painting and the IME window position all read them, so that rebuild must come
 * first. The caret blinks on a timer that toggles caretVisible and redraws only a one-pixel strip.
 * Gaining the focus starts the timer; losing it stops the timer, clears the selection and
 * repaints. Scroll offsets map layout coordinates into the control, inside a 4-pixel margin within
 * the border.
 */
#include "control/EditControl.h"

#include "control/ControlFonts.h"
#include "control/EditScrollBarControl.h"
#include "resource/TextFormat.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/ImeInput.h"
#include "window/KeyState.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Control {

namespace {

// The caret blink period from the settings, or 500 ms without a settings service, and at least 1
// ms so the timer never gets a zero period.
UINT caretBlinkTime()
{
    const auto* settings = System::Singleton<Setting::SettingService>::find();
    return static_cast<UINT>(std::max(settings != nullptr ? settings->system.caretBlinkTimeMs : 500, 1));
}

} // namespace

EditFocusGroup::~EditFocusGroup()
{
    // A member that goes empties the whole list: the others no longer step with Tab.
    if (group) {
        group->clear();
    }
}

// The shared list holds plain pointers, which is why a departing member's destructor empties it
// for all.
void EditFocusGroup::setGroup(EditFocusGroup& member, std::shared_ptr<Members> group)
{
    member.group = std::move(group);
    member.group->push_back(&member);
}

// The layout comes before updateScroll, because updateScroll reads the caret box from the hit test
// that updateTextLayout creates.
EditControl::EditControl(Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0),
      textFormat(&ControlFonts::get()[Resource::TextFormatList::EditControl])
{
    updateTextLayout();
    updateScroll();
}

EditControl::EditControl(Window::WindowControl& parent, int32_t x, int32_t width)
    : WindowControlRenderTarget(parent, x, 0, width, 0),
      textFormat(&ControlFonts::get()[Resource::TextFormatList::EditControl])
{
    updateTextLayout();
    updateScroll();
}

// Stops the blink first, since its callback captures this and draws through it.
EditControl::~EditControl()
{
    blinkTimer_.clear();
}

void EditControl::setInputFilter(const std::wstring& pattern)
{
    // An empty pattern leaves no filter, so every character is accepted.
    inputFilter_.reset();
    if (!pattern.empty()) {
        inputFilter_.emplace(pattern, std::regex::ECMAScript);
    }
}

float EditControl::lineHeight()
{
    return textFormat->getHeight();
}

void EditControl::updateTextLayout()
{
    // Text set directly by the owner may hold CRs. Both CRLF and a lone CR become LF, so
    // "a\r\nb\rc" turns into "a\nb\nc" and the line searches only look for LF.
    if (text.find(L'\r') != std::wstring::npos) {
        static const std::wregex lineBreak(L"(\r\n|\r)");
        text = std::regex_replace(text, lineBreak, L"\n");
    }
    const int length = static_cast<int>(text.size());
    // The caret and a selection reaching past shortened text are pulled back; a dropped selection
    // leaves the anchor at the caret.
    caret = std::clamp(caret, 0, length);
    if (hasSelection() && selectEnd > length) {
        anchor = caret;
        selectStart = selectEnd = 0;
    }
    layout_.Attach(
        Resource::TextLayout::create(textFormat->createResource(), text.c_str(), static_cast<uint32_t>(text.size())));
    DWRITE_TEXT_METRICS metrics{};
    // Wine fails the metrics of a family it lacks: the text then counts as empty.
    if (FAILED(layout_->GetMetrics(&metrics))) {
        metrics = {};
    }
    // Rounded up to whole pixels; clampScroll uses these as the scrollable extent.
    textWidth = static_cast<int>(std::ceil(metrics.width));
    textHeight = static_cast<int>(std::ceil(metrics.height));
    // Rebuilt for the new layout; caret, hit and selection queries all read it.
    hitTest_.emplace(layout_.Get());
}

EditControl::CaretBox EditControl::hitCaret()
{
    const LayoutHitTest::Box box = hitTest_->position(static_cast<uint32_t>(caret));
    // A zero box height falls back to the font's line height, so the caret and the scroll margins
    // keep a size.
    return {box.x, box.y, box.height > 0.0f ? box.height : lineHeight()};
}

void EditControl::updateScroll()
{
    // Scrolls only as far as needed to keep the caret mx pixels from the sides and my from top and
    // bottom, each a quarter of the visible size capped at two lines across and one down. With
    // width 200, line height 20, inner width 192, scrollX 0 and caret x 300: mx is 40, the lower
    // bound 301+40-192 gives 149, the upper bound is 300-40 = 260, so scrollX becomes 149 before
    // clampScroll.
    const int w = clippedRect.width;
    const int h = clippedRect.height;
    const int lh = static_cast<int>(std::ceil(lineHeight()));
    const int mx = std::min(w / 4, 2 * lh);
    const int my = std::min(h / 4, lh);
    const int iw = innerWidth();
    const int ih = innerHeight();
    const CaretBox box = hitCaret();
    scrollX = std::min(std::max(scrollX, static_cast<int>(box.x + 1.0f) + mx - iw), static_cast<int>(box.x) - mx);
    scrollY = std::min(std::max(scrollY, static_cast<int>(box.y + box.height) + my - ih), static_cast<int>(box.y) - my);
    clampScroll(scrollX, scrollY);
    if (scrollCallback) {
        scrollCallback(*this);
    }
}

void EditControl::clampScroll(int& x, int& y) const
{
    const int lh = static_cast<int>(std::ceil(textFormat->getHeight()));
    const int mx = std::min(clippedRect.width / 4, 2 * lh);
    const int my = std::min(clippedRect.height / 4, lh);
    const int iw = innerWidth();
    const int ih = innerHeight();
    // Negative offsets are cut before centring, so only centring can leave them negative. Text 100
    // wide in inner width 192 with mx 40 fits (100+20 < 192), so x becomes -46, and the final
    // limit max(0, 120-192) = 0 keeps it.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (centerHorizontally && textWidth + mx / 2 < iw) {
        x = (textWidth - iw) / 2;
    }
    if (centerVertically && textHeight + my / 2 < ih) {
        y = (textHeight - ih) / 2;
    }
    // The far limit lets the text end half a margin inside the visible area; text that fits gives
    // a limit of 0.
    x = std::min(x, std::max(0, textWidth + mx / 2 - iw));
    y = std::min(y, std::max(0, textHeight + my / 2 - ih));
}

void EditControl::autoScroll(int x, int y)
{
    // A quarter of the distance past an edge per move.
    const auto step = [](int position, int size) {
        // Points up to 3 pixels before the start or 3 past the end don't scroll. With width 200, x
        // 240 scrolls by 10 and x -20 by -5.
        return position < -3 ? position / 4 : position >= size + 4 ? (position - size) / 4 : 0;
    };
    int newX = scrollX + step(x, rect.width);
    int newY = scrollY + step(y, rect.height);
    clampScroll(newX, newY);
    // The callback fires only on a real change.
    if (newX != scrollX || newY != scrollY) {
        scrollX = newX;
        scrollY = newY;
        if (scrollCallback) {
            scrollCallback(*this);
        }
    }
}

void EditControl::restartBlink()
{
    caretVisible = true;
    // The caret shows at once, then toggles each blink period; each restart resets the period, so
    // the caret stays solid while typing.
    blinkTimer_.set(caretBlinkTime(), [this] {
        caretVisible = !caretVisible;
        drawCursor(caretVisible);
    });
}

void EditControl::restartCaret()
{
    // Without the focus there is no caret to show, and the blink would run for nothing.
    if (!focused) {
        return;
    }
    restartBlink();
    updateImePosition();
}

void EditControl::takeFocus()
{
    // With a scroll bar the editor takes the wheel only while focused; procKillFocus drops it
    // again.
    if (scrollBar != nullptr) {
        acceptsWheel = true;
    }
    if (!focused) {
        mouseService->getKeyboard().takeFocus(this, true);
    }
}

void EditControl::setFocus(bool gain)
{
    // Losing the focus takes the same path as a focus loss reported to the control.
    if (!gain) {
        procKillFocus(nullptr);
        return;
    }
    // Sets caretVisible, so the paint below draws the caret.
    restartBlink();
    takeFocus();
    procPaint();
}

void EditControl::procKillFocus(Window::WindowMouse*)
{
    // Releases the keyboard only while this editor holds it, so a focus already given to another
    // control is left alone.
    if (mouseService->getKeyboard().getFocus() == this) {
        mouseService->getKeyboard().releaseFocus(nullptr);
    }
    focused = false;
    if (scrollBar != nullptr) {
        acceptsWheel = false;
    }
    // The selection is dropped and the anchor set at the caret, as after a caret move without
    // Shift.
    anchor = caret;
    selectStart = selectEnd = 0;
    blinkTimer_.clear();
    caretVisible = false;
    procPaint();
}

void EditControl::afterEdit()
{
    // Order matters: the scroll reads the updated layout, and the IME window follows the scrolled
    // caret. changeCallback runs last, so the owner sees the finished state.
    anchor = caret;
    selectStart = selectEnd = 0;
    restartBlink();
    updateScroll();
    updateImePosition();
    procPaint();
    if (mouseService) {
        mouseService->hideCursorUntilMove();
    }
    if (changeCallback) {
        changeCallback(*this);
    }
}

void EditControl::selectFromAnchor(bool shift)
{
    if (shift) {
        anchor = std::clamp(anchor, 0, static_cast<int>(text.size()));
        selectStart = std::min(anchor, caret);
        selectEnd = std::max(anchor, caret);
    } else {
        anchor = caret;
        selectStart = selectEnd = 0;
    }
}

void EditControl::afterCaretMove(bool shift)
{
    selectFromAnchor(shift);
    restartBlink();
    updateScroll();
    updateImePosition();
    procPaint();
}

void EditControl::procMouseWheel(int x, int y, int delta)
{
    if (scrollBar != nullptr) {
        // The editor-relative point is moved into the bar's coordinates through both rects'
        // positions.
        scrollBar->procMouseWheel(x + rect.x - scrollBar->rect.x, y + rect.y - scrollBar->rect.y, delta);
    }
}

void EditControl::procLeftButtonDown(int x, int y)
{
    restartBlink();
    if (contextMenu_) {
        acceptsRightButton = true;
    }
    takeFocus();
    mouseService->getPress().beginDrag(clippedRect.x - rect.x, clippedRect.y - rect.y, Window::Cursor::IBeam);
    // Adding the scroll offset and taking away the 4-pixel margin gives layout coordinates.
    setCaret(getTextPosition(float(x + scrollX - 4), float(y + scrollY - 4)));
    // A double click selects the word; if that word is already the selection, selectWord widens it
    // to the line.
    if (mouseService->getPress().isDoubleClick()) {
        selectWord(caret);
    } else {
        // Shift+click extends from the anchor; a plain click sets the anchor here.
        selectFromAnchor(Window::isKeyDown(VK_SHIFT));
    }
    updateImePosition();
    procPaint();
}

void EditControl::procRightButtonDown(int x, int y)
{
    restartBlink();
    takeFocus();
    Window::PopupMenu menu;
    createMenu(menu);
    menu.show();
    updateImePosition();
}

void EditControl::createMenu(Window::PopupMenu& menu)
{
    // Each item sends its key's control character to procChar, so the menu edits as Ctrl+X (24),
    // Ctrl+C (3), Ctrl+V (22), Delete (127) and Ctrl+A (1) do. The selection decides whether cut
    // and delete or select-all appear.
    const auto typed = [this](wchar_t character) { return [this, character] { procChar(character); }; };
    if (hasSelection()) {
        menu.insertItem(L"切り取り", typed(24));
        menu.insertItem(L"コピー", typed(3));
    }
    menu.insertItem(L"貼り付け", typed(22));
    if (hasSelection()) {
        menu.insertItem(L"削除", typed(127));
    } else {
        menu.insertItem(L"すべてを選択", typed(1));
    }
}

void EditControl::beginTyping(const std::wstring& value)
{
    text = value;
    // The caret goes to the end and the anchor to 0, so Shift moves resize the selection from its
    // end.
    caret = static_cast<int>(text.size());
    updateTextLayout();
    selectStart = 0;
    selectEnd = caret;
    anchor = 0;
    updateScroll();
    // Qualified, so this class's setFocus runs even in a subclass that overrides it.
    EditControl::setFocus(true);
}

void EditControl::setContextMenu(bool enabled)
{
    contextMenu_ = enabled;
    acceptsRightButton = enabled;
}

void EditControl::procMouseDrag(int dx, int dy)
{
    // The drag point is made relative to the full rect. autoScroll gets it unclamped, so it can
    // scroll past an edge, while the caret uses the point clamped to the rect.
    const int pointX = dx + clippedRect.x - rect.x;
    const int pointY = dy + clippedRect.y - rect.y;
    autoScroll(pointX, pointY);
    const int x = std::clamp(pointX, 0, rect.width);
    const int y = std::clamp(pointY, 0, rect.height);
    setCaret(getTextPosition(float(x + scrollX - 4), float(y + scrollY - 4)));
    // The selection spans from the anchor set at the button press.
    selectStart = std::min(anchor, caret);
    selectEnd = std::max(anchor, caret);
    procPaint();
}

void EditControl::procMouseMove(int, int)
{
    if (focused) {
        mouseService->getCursors().setCursor(Window::Cursor::IBeam);
    }
}

void EditControl::procHover()
{
    if (hoverCallback) {
        hoverCallback();
    }
}

void EditControl::updateImePosition()
{
    // Only the focused editor with an associated input context places the composition window.
    if (mouseService->getKeyboard().getFocus() != this || !mouseService->getIme().getImeState().associated) {
        return;
    }
    const CaretBox box = hitCaret();
    // The caret's layout position mapped into the window: rect origin, minus the scroll, plus the
    // margin.
    Window::setImeCompositionWindow(hwnd,
                                    {rect.x + static_cast<LONG>(std::lround(box.x)) - scrollX + 4,
                                     rect.y + static_cast<LONG>(std::lround(box.y)) - scrollY + 5},
                                    rect);
}

bool EditControl::procFocusIme(Window::ImeState& ime)
{
    Window::associateImeContext(hwnd, ime);
    updateImePosition();
    // The composition uses the editor's own font name and size, the size rounded up.
    Window::setImeCompositionFont(hwnd, ime, textFormat->getName(),
                                  std::ceil(textFormat->createResource()->GetFontSize()));
    return true;
}

void EditControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    // Background and a 2-pixel border whose colour shows focus; the inner clip keeps text inside
    // the 4-pixel margin.
    fillRectangle(0, 0, w, h, solidBrush(Brush::Background));
    drawRectangle(0, 0, w, h, solidBrush(focused ? Brush::BorderFocus : Brush::Border), 2, nullptr);
    {
        const DrawScope inner(*this, 4 + rect.x - clippedRect.x, 4 + rect.y - clippedRect.y,
                              w - 4 + rect.x - clippedRect.x, h - 4 + rect.y - clippedRect.y, false);
        const D2D1_POINT_2F textOrigin = D2D1::Point2F(float(rect.x - scrollX + 4), float(rect.y - scrollY + 4));
        // Selection rectangles are filled before the text, so the glyphs draw over them.
        if (hasSelection()) {
            for (const LayoutHitTest::Rectangle& range :
                 hitTest_->range(static_cast<uint32_t>(selectStart), static_cast<uint32_t>(selectEnd - selectStart))) {
                owner->target->FillRectangle(D2D1::RectF(textOrigin.x + range.left, textOrigin.y + range.top,
                                                         textOrigin.x + range.right, textOrigin.y + range.bottom),
                                             solidBrush(Brush::TextSelect));
            }
        }
        owner->target->DrawTextLayout(textOrigin, layout_.Get(), solidBrush(Brush::Text), D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    drawCursor(caretVisible);
}

void EditControl::drawCursor(bool shown)
{
    if (!focused || !canPaint()) {
        return;
    }
    const CaretBox box = hitCaret();
    // The caret strip in control coordinates; the clip below is one pixel wide and spans the caret
    // box's height.
    const int left = static_cast<int>(box.x) - scrollX + 4;
    const int top = static_cast<int>(std::lround(box.y)) - scrollY + 4;
    const int bottom = static_cast<int>(std::lround(box.y)) + static_cast<int>(std::lround(box.height)) - scrollY + 4;
    const PaintScope scope(*this);
    const DrawScope caretClip(*this, left + rect.x - clippedRect.x, top + rect.y - clippedRect.y,
                              left + 1 + rect.x - clippedRect.x, bottom + rect.y - clippedRect.y, false);
    // Shown: the strip is filled with the text colour.
    if (shown) {
        fillBackground(solidBrush(Brush::Text));
        return;
    }
    // Hidden: the strip gets the background and the text again, clipped to it, which restores the
    // pixels under the caret without a full repaint.
    fillBackground(solidBrush(Brush::Background));
    owner->target->DrawTextLayout(D2D1::Point2F(float(rect.x - scrollX + 4), float(rect.y - scrollY + 4)),
                                  layout_.Get(), solidBrush(Brush::Text), D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

} // namespace Control
