#include "control/EditControl.h"

#include "control/ControlFonts.h"
#include "control/EditScrollBarControl.h"
#include "resource/TextFormat.h"
#include "setting/SettingService.h"
#include "system/Clipboard.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/ImeInput.h"
#include "window/KeyState.h"
#include "window/ShortcutService.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Control {

namespace {

// What WM_CHAR delivers for the control keys the box handles.
enum ControlCharacter : wchar_t {
    CharSelectAll = 1, // Ctrl+A
    CharCopy = 3,      // Ctrl+C
    CharBackspace = 8,
    CharTab = 9,
    CharReturn = 13,
    CharPaste = 22, // Ctrl+V
    CharCut = 24,   // Ctrl+X
    CharFirstPrintable = 32,
    CharDelete = 127,
};

bool isLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isDelimiter(wchar_t unit)
{
    constexpr std::wstring_view delimiters = L" ,(){}[]=+-/*<>#|\"\n\t";
    return unit <= 255 && delimiters.find(unit) != std::wstring_view::npos;
}

UINT caretBlinkTime()
{
    const auto* settings = System::Singleton<Setting::SettingService>::instance;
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

void EditFocusGroup::setGroup(EditFocusGroup& member, std::shared_ptr<Members> group)
{
    member.group = std::move(group);
    member.group->push_back(&member);
}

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

EditControl::~EditControl()
{
    blinkTimer_.clear();
}

void EditControl::setInputFilter(const std::wstring& pattern)
{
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
    if (text.find(L'\r') != std::wstring::npos) {
        static const std::wregex lineBreak(L"(\r\n|\r)");
        text = std::regex_replace(text, lineBreak, L"\n");
    }
    const int length = static_cast<int>(text.size());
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
    textWidth = static_cast<int>(std::ceil(metrics.width));
    textHeight = static_cast<int>(std::ceil(metrics.height));
    hitTest_.emplace(layout_.Get());
}

EditControl::CaretBox EditControl::hitCaret()
{
    const LayoutHitTest::Box box = hitTest_->position(static_cast<uint32_t>(caret));
    return {box.x, box.y, box.height > 0.0f ? box.height : lineHeight()};
}

void EditControl::updateScroll()
{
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
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (centerHorizontally && textWidth + mx / 2 < iw) {
        x = (textWidth - iw) / 2;
    }
    if (centerVertically && textHeight + my / 2 < ih) {
        y = (textHeight - ih) / 2;
    }
    x = std::min(x, std::max(0, textWidth + mx / 2 - iw));
    y = std::min(y, std::max(0, textHeight + my / 2 - ih));
}

void EditControl::autoScroll(int x, int y)
{
    // A quarter of the distance past an edge per move.
    const auto step = [](int position, int size) {
        return position < -3 ? position / 4 : position >= size + 4 ? (position - size) / 4 : 0;
    };
    int newX = scrollX + step(x, rect.width);
    int newY = scrollY + step(y, rect.height);
    clampScroll(newX, newY);
    if (newX != scrollX || newY != scrollY) {
        scrollX = newX;
        scrollY = newY;
        if (scrollCallback) {
            scrollCallback(*this);
        }
    }
}

int EditControl::getTextPosition(float x, float y)
{
    const LayoutHitTest::Hit hit = hitTest_->point(x, y);
    int position = static_cast<int>(hit.position);
    if (hit.trailing && position < static_cast<int>(text.size())) {
        ++position;
    }
    return position;
}

void EditControl::setCaret(int position)
{
    caret = std::clamp(position, 0, static_cast<int>(text.size()));
    if (caret < static_cast<int>(text.size()) && isLowSurrogate(text[static_cast<size_t>(caret)])) {
        ++caret;
    }
}

int EditControl::getLineStart(int position) const
{
    if (position <= 0) {
        return 0;
    }
    const size_t found = text.rfind(L'\n', static_cast<size_t>(position - 1));
    return found == std::wstring::npos ? 0 : static_cast<int>(found) + 1;
}

int EditControl::getLineEnd(int position) const
{
    const size_t found = text.find(L'\n', static_cast<size_t>(std::max(position, 0)));
    return found == std::wstring::npos ? static_cast<int>(text.size()) : static_cast<int>(found);
}

void EditControl::selectWord(int position)
{
    const int length = static_cast<int>(text.size());
    int start = 0;
    for (int i = std::min(length, position) - 1; i >= 0; --i) {
        if (isDelimiter(text[static_cast<size_t>(i)])) {
            start = i + 1;
            break;
        }
    }
    int end = length;
    for (int i = std::max(position, 0); i < length; ++i) {
        if (isDelimiter(text[static_cast<size_t>(i)])) {
            end = i;
            break;
        }
    }
    if (start == selectStart && end == selectEnd) {
        selectStart = getLineStart(position);
        selectEnd = getLineEnd(position);
        return;
    }
    selectStart = std::min(start, end);
    selectEnd = std::max(start, end);
}

void EditControl::insertText(const std::wstring& inserted)
{
    std::wstring kept = inserted;
    if (inputFilter_) {
        kept.clear();
        for (std::wsregex_iterator it(inserted.begin(), inserted.end(), *inputFilter_), end; it != end; ++it) {
            kept += it->str();
        }
        if (kept.empty()) {
            return;
        }
    }
    // The caret stands after the inserted text as it reads once its line breaks are LF.
    const std::wstring before = text.substr(0, static_cast<size_t>(caret));
    text.insert(static_cast<size_t>(caret), kept);
    std::wstring head = before + kept;
    static const std::wregex lineBreak(L"(\r\n|\r)");
    head = std::regex_replace(head, lineBreak, L"\n");
    caret = static_cast<int>(head.size());
    updateTextLayout();
}

void EditControl::deleteText(int from, int to)
{
    const int length = static_cast<int>(text.size());
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    if (from == to) {
        return;
    }
    if (caret > from) {
        caret = std::max(caret - (to - from), from);
    }
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    updateTextLayout();
}

void EditControl::deleteForward()
{
    const int length = static_cast<int>(text.size());
    if (caret >= length) {
        return;
    }
    const bool pair = caret + 1 < length && isHighSurrogate(text[static_cast<size_t>(caret)]) &&
                      isLowSurrogate(text[static_cast<size_t>(caret + 1)]);
    deleteText(caret, caret + (pair ? 2 : 1));
}

void EditControl::deleteBackward()
{
    if (caret <= 0) {
        return;
    }
    const bool pair = caret >= 2 && isLowSurrogate(text[static_cast<size_t>(caret - 1)]) &&
                      isHighSurrogate(text[static_cast<size_t>(caret - 2)]);
    deleteText(caret - (pair ? 2 : 1), caret);
}

void EditControl::editCursorUp(int lines)
{
    const CaretBox box = hitCaret();
    const float target = box.y - box.height / 2.0f - float(lines - 1) * box.height;
    const LayoutHitTest::Hit hit = hitTest_->point(box.x, target);
    if (hit.top > box.y - box.height / 2.0f) {
        return;
    }
    int position = static_cast<int>(hit.position);
    if (hit.trailing && position < static_cast<int>(text.size()) && text[static_cast<size_t>(position)] != L'\n') {
        ++position;
    }
    setCaret(position);
}

void EditControl::editCursorDown(int lines)
{
    const CaretBox box = hitCaret();
    const float target = box.y + 1.5f * box.height + float(lines - 1) * box.height;
    const LayoutHitTest::Hit hit = hitTest_->point(box.x, target);
    if (box.y + 1.5f * box.height > hit.top + hit.height) {
        return;
    }
    int position = static_cast<int>(hit.position);
    if (hit.trailing && position < static_cast<int>(text.size()) && text[static_cast<size_t>(position)] != L'\n') {
        ++position;
    }
    setCaret(position);
}

void EditControl::restartBlink()
{
    caretVisible = true;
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
    if (scrollBar != nullptr) {
        acceptsWheel = true;
    }
    if (!focused) {
        mouseService->takeFocus(this, true);
    }
}

void EditControl::setFocus(bool gain)
{
    if (!gain) {
        procKillFocus(nullptr);
        return;
    }
    restartBlink();
    takeFocus();
    procPaint();
}

void EditControl::procKillFocus(Window::WindowMouse*)
{
    if (mouseService->getFocus() == this) {
        mouseService->releaseFocus(nullptr);
    }
    focused = false;
    if (scrollBar != nullptr) {
        acceptsWheel = false;
    }
    anchor = caret;
    selectStart = selectEnd = 0;
    blinkTimer_.clear();
    caretVisible = false;
    procPaint();
}

void EditControl::afterEdit()
{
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
    mouseService->beginDrag(clippedRect.x - rect.x, clippedRect.y - rect.y, Window::WindowMouseService::Cursor::IBeam);
    setCaret(getTextPosition(float(x + scrollX - 4), float(y + scrollY - 4)));
    if (mouseService->isDoubleClick()) {
        selectWord(caret);
    } else {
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
    caret = static_cast<int>(text.size());
    updateTextLayout();
    selectStart = 0;
    selectEnd = caret;
    anchor = 0;
    updateScroll();
    EditControl::setFocus(true);
}

void EditControl::setContextMenu(bool enabled)
{
    contextMenu_ = enabled;
    acceptsRightButton = enabled;
}

void EditControl::procMouseDrag(int dx, int dy)
{
    const int pointX = dx + clippedRect.x - rect.x;
    const int pointY = dy + clippedRect.y - rect.y;
    autoScroll(pointX, pointY);
    const int x = std::clamp(pointX, 0, rect.width);
    const int y = std::clamp(pointY, 0, rect.height);
    setCaret(getTextPosition(float(x + scrollX - 4), float(y + scrollY - 4)));
    selectStart = std::min(anchor, caret);
    selectEnd = std::max(anchor, caret);
    procPaint();
}

void EditControl::procMouseMove(int, int)
{
    if (focused) {
        mouseService->setCursor(Window::WindowMouseService::Cursor::IBeam);
    }
}

void EditControl::procHover()
{
    if (hoverCallback) {
        hoverCallback();
    }
}

bool EditControl::procKeyDown(int key)
{
    if (keyCallback && keyCallback(key)) {
        Window::ShortcutService::discardCharMessages();
        return true;
    }
    const bool shift = Window::isKeyDown(VK_SHIFT);
    const bool control = Window::isKeyDown(VK_CONTROL);
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        const int lines = std::max(1, static_cast<int>(float(innerHeight()) / std::max(lineHeight(), 1.0f)));
        key == VK_PRIOR ? editCursorUp(lines) : editCursorDown(lines);
        break;
    }
    case VK_END:
        setCaret(control ? static_cast<int>(text.size()) : getLineEnd(caret));
        break;
    case VK_HOME:
        setCaret(control ? 0 : getLineStart(caret));
        break;
    case VK_LEFT:
        caret = std::max(caret - 1, 0);
        if (caret > 0 && isLowSurrogate(text[static_cast<size_t>(caret)])) {
            --caret;
        }
        break;
    case VK_RIGHT:
        setCaret(caret + 1);
        break;
    case VK_UP:
        editCursorUp(1);
        break;
    case VK_DOWN:
        editCursorDown(1);
        break;
    case VK_INSERT:
        if (control) {
            return procChar(3);
        }
        return shift ? procChar(22) : false;
    case VK_DELETE:
        if (!shift || control) {
            return procChar(127);
        }
        return procChar(hasSelection() ? 24 : 8);
    default:
        return false;
    }
    afterCaretMove(shift);
    return true;
}

bool EditControl::procChar(wchar_t character)
{
    if (character < CharFirstPrintable && character != CharReturn) {
        if (hasSelection() && (character == CharCopy || character == CharCut)) {
            const std::wstring selected =
                text.substr(static_cast<size_t>(selectStart), static_cast<size_t>(selectEnd - selectStart));
            System::Clipboard::setText(selected.c_str());
        }
        switch (character) {
        case CharSelectAll:
            if (!text.empty()) {
                selectStart = 0;
                selectEnd = static_cast<int>(text.size());
            }
            updateScroll();
            procPaint();
            if (mouseService) {
                mouseService->hideCursorUntilMove();
            }
            break;
        case CharBackspace:
            hasSelection() ? deleteText(selectStart, selectEnd) : deleteBackward();
            afterEdit();
            break;
        case CharTab:
            return stepFocus(Window::isKeyDown(VK_SHIFT));
        case CharPaste: {
            std::wstring pasted;
            if (System::Clipboard::getText(pasted)) {
                deleteText(selectStart, selectEnd);
                insertText(pasted);
            }
            afterEdit();
            break;
        }
        case CharCut:
            deleteText(selectStart, selectEnd);
            afterEdit();
            break;
        default:
            break;
        }
        return true;
    }
    if (character == CharDelete) {
        if (hasSelection()) {
            deleteText(selectStart, selectEnd);
        } else if (Window::isKeyDown(VK_CONTROL)) {
            deleteText(caret, getLineEnd(caret));
        } else {
            deleteForward();
        }
        afterEdit();
        return true;
    }
    deleteText(selectStart, selectEnd);
    const wchar_t typed = character == L'\r' ? L'\n' : character;
    const std::wstring one(1, typed);
    if (!inputFilter_ || std::regex_search(one, *inputFilter_)) {
        text.insert(static_cast<size_t>(caret), one);
        ++caret;
        updateTextLayout();
    }
    afterEdit();
    return true;
}

void EditControl::procString(const std::wstring& composed)
{
    deleteText(selectStart, selectEnd);
    insertText(composed);
    afterEdit();
}

bool EditControl::stepFocus(bool backward)
{
    if (!group || group->size() < 2) {
        return false;
    }
    const auto found = std::find(group->begin(), group->end(), static_cast<EditFocusGroup*>(this));
    if (found == group->end()) {
        return false;
    }
    const int count = static_cast<int>(group->size());
    const int self = static_cast<int>(found - group->begin());
    const int step = backward ? -1 : 1;
    for (int i = 1; i < count; ++i) {
        EditFocusGroup* member = (*group)[static_cast<size_t>(((self + step * i) % count + count) % count)];
        if (member->isFocusable()) {
            setFocus(false);
            member->setFocus(true);
            return true;
        }
    }
    return false;
}

void EditControl::updateImePosition()
{
    if (mouseService->getFocus() != this || !mouseService->getImeState().associated) {
        return;
    }
    const CaretBox box = hitCaret();
    Window::setImeCompositionWindow(hwnd,
                                    {rect.x + static_cast<LONG>(std::lround(box.x)) - scrollX + 4,
                                     rect.y + static_cast<LONG>(std::lround(box.y)) - scrollY + 5},
                                    rect);
}

bool EditControl::procFocusIme(Window::ImeState& ime)
{
    Window::associateImeContext(hwnd, ime);
    updateImePosition();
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
    fillRectangle(0, 0, w, h, solidBrush(Brush::Background));
    drawRectangle(0, 0, w, h, solidBrush(focused ? Brush::BorderFocus : Brush::Border), 2, nullptr);
    {
        const DrawScope inner(*this, 4 + rect.x - clippedRect.x, 4 + rect.y - clippedRect.y,
                              w - 4 + rect.x - clippedRect.x, h - 4 + rect.y - clippedRect.y, false);
        const D2D1_POINT_2F textOrigin = D2D1::Point2F(float(rect.x - scrollX + 4), float(rect.y - scrollY + 4));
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
    const int left = static_cast<int>(box.x) - scrollX + 4;
    const int top = static_cast<int>(std::lround(box.y)) - scrollY + 4;
    const int bottom = static_cast<int>(std::lround(box.y)) + static_cast<int>(std::lround(box.height)) - scrollY + 4;
    const PaintScope scope(*this);
    const DrawScope caretClip(*this, left + rect.x - clippedRect.x, top + rect.y - clippedRect.y,
                              left + 1 + rect.x - clippedRect.x, bottom + rect.y - clippedRect.y, false);
    if (shown) {
        fillBackground(solidBrush(Brush::Text));
        return;
    }
    fillBackground(solidBrush(Brush::Background));
    owner->target->DrawTextLayout(D2D1::Point2F(float(rect.x - scrollX + 4), float(rect.y - scrollY + 4)),
                                  layout_.Get(), solidBrush(Brush::Text), D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

} // namespace Control
