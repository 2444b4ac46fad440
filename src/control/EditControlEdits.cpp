/*
 * Carries out the editor's text changes and caret moves. procKeyDown either moves the caret and
 * finishes through afterCaretMove, or turns clipboard keys into control characters for procChar.
 * procChar and procString first delete the selection, then edit through insertText, deleteText and
 * the delete helpers, and end in afterEdit. Each change that alters the text ends in
 * updateTextLayout, so the hit test used by later caret moves matches the new text. Positions are
 * UTF-16 offsets; setCaret and Left keep the caret off the second half of a surrogate pair.
 */
#include "control/EditControl.h"

#include "system/Clipboard.h"
#include "window/KeyState.h"
#include "window/ShortcutService.h"
#include "window/WindowMouseService.h"

#include <algorithm>

// The text edits of the editor: caret moves, insertions and deletions, and what keys, typed
// characters and composed strings do to the text.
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

// In UTF-16 a high unit (D800–DBFF) followed by a low unit (DC00–DFFF) forms one character.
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
    // Units above 255 never delimit a word.
    constexpr std::wstring_view delimiters = L" ,(){}[]=+-/*<>#|\"\n\t";
    return unit <= 255 && delimiters.find(unit) != std::wstring_view::npos;
}

} // namespace

int EditControl::getTextPosition(float x, float y)
{
    // A trailing hit means the point lies on the back half of a character, so the position moves
    // past it, but never past the text's end.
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
    // Landing on the low half of a pair moves past it, so setCaret never leaves the caret inside a
    // pair.
    if (caret < static_cast<int>(text.size()) && isLowSurrogate(text[static_cast<size_t>(caret)])) {
        ++caret;
    }
}

int EditControl::getLineStart(int position) const
{
    // The line starts after the nearest LF before position: in "ab\ncd" position 4 finds the LF at
    // 2 and gives 3.
    if (position <= 0) {
        return 0;
    }
    const size_t found = text.rfind(L'\n', static_cast<size_t>(position - 1));
    return found == std::wstring::npos ? 0 : static_cast<int>(found) + 1;
}

int EditControl::getLineEnd(int position) const
{
    // The line ends at the next LF at or after position, else at the text's end: position 2 in
    // "ab\ncd" gives 2.
    const size_t found = text.find(L'\n', static_cast<size_t>(std::max(position, 0)));
    return found == std::wstring::npos ? static_cast<int>(text.size()) : static_cast<int>(found);
}

void EditControl::selectWord(int position)
{
    const int length = static_cast<int>(text.size());
    int start = 0;
    // Scans back from the unit before position to a delimiter and forward from position to the
    // next one. In "f(ab)" at position 3 the word is 2 to 4.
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
    // When that word is already the selection, the selection grows to the whole line.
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
        // With a filter only the concatenated matches are kept: a pattern [0-9] turns "a1b2" into
        // "12", and no match inserts nothing.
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
    // Text goes in with its CRs and updateTextLayout below normalises it, so the caret is counted
    // in the normalised head. Caret 3 and "x\r\ny" give a raw head of 7 and a caret of 6.
    caret = static_cast<int>(head.size());
    updateTextLayout();
}

void EditControl::deleteText(int from, int to)
{
    const int length = static_cast<int>(text.size());
    from = std::clamp(from, 0, length);
    // Both ends are clamped and to is kept at or after from, so a reversed or empty range deletes
    // nothing.
    to = std::clamp(to, from, length);
    if (from == to) {
        return;
    }
    // A caret inside the range moves to its start, and one after it moves back by the range's
    // length. Deleting 2 to 5 sends caret 4 to 2 and caret 7 to 4.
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
    // A pair is removed as one character; a lone surrogate goes alone.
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
    // Aims at the middle of the line that lies the given number of lines above the caret's: with y
    // 40, height 20 and one line, at 30.
    const float target = box.y - box.height / 2.0f - float(lines - 1) * box.height;
    const LayoutHitTest::Hit hit = hitTest_->point(box.x, target);
    // A hit whose line top lies below that aim means there is no line above, and the caret stays.
    if (hit.top > box.y - box.height / 2.0f) {
        return;
    }
    int position = static_cast<int>(hit.position);
    // A trailing hit moves past the character unless it is the line's LF, which would put the
    // caret on the next line.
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
    // When the hit line ends above the point one and a half lines down, there is no line below,
    // and the caret stays.
    if (box.y + 1.5f * box.height > hit.top + hit.height) {
        return;
    }
    int position = static_cast<int>(hit.position);
    if (hit.trailing && position < static_cast<int>(text.size()) && text[static_cast<size_t>(position)] != L'\n') {
        ++position;
    }
    setCaret(position);
}

bool EditControl::procKeyDown(int key)
{
    // A key the owner's callback takes is not handled here, and its queued character messages are
    // discarded.
    if (keyCallback && keyCallback(key)) {
        Window::ShortcutService::discardCharMessages();
        return true;
    }
    const bool shift = Window::isKeyDown(VK_SHIFT);
    const bool control = Window::isKeyDown(VK_CONTROL);
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        // PageUp and PageDown move by the whole lines that fit, at least 1: inner height 192 and
        // line height 20 give 9.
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
        // Left steps one unit back, and one more when it lands on a low surrogate, so a pair is
        // crossed at once.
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
    // Ctrl+Insert copies and Shift+Insert pastes. Shift+Delete cuts a selection or deletes
    // backward; any other Delete deletes forward.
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
    // Each move ends here; with Shift the move becomes a selection from the anchor.
    afterCaretMove(shift);
    return true;
}

bool EditControl::procChar(wchar_t character)
{
    // Control characters other than CR are commands; one without a case is consumed and still
    // returns true.
    if (character < CharFirstPrintable && character != CharReturn) {
        // Copy and cut first put the selection on the clipboard; cut then deletes it below.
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
            // Backspace removes the selection, else the unit or pair before the caret.
            hasSelection() ? deleteText(selectStart, selectEnd) : deleteBackward();
            afterEdit();
            break;
        case CharTab:
            // Tab moves the focus within the group and reports whether it moved.
            return stepFocus(Window::isKeyDown(VK_SHIFT));
        case CharPaste: {
            std::wstring pasted;
            if (System::Clipboard::getText(pasted)) {
                // The selection is replaced only when the clipboard yields text.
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
    // Delete removes the selection, else the rest of the line with Ctrl, else the character after
    // the caret.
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
    // Typing replaces the selection; an empty selection removes nothing.
    deleteText(selectStart, selectEnd);
    // A CR from Enter is stored as LF, and a character the filter pattern doesn't find is dropped.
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
    // A composed string replaces the selection and goes through the same filter and line-break
    // handling as a paste.
    deleteText(selectStart, selectEnd);
    insertText(composed);
    afterEdit();
}

bool EditControl::stepFocus(bool backward)
{
    // Stepping needs another member to reach.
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
        // Walks the list from this member in the chosen direction, wrapping, and focuses the first
        // focusable member. Among three members, stepping back from 0 reaches (-1 % 3 + 3) % 3 =
        // 2. If none is focusable, the focus stays here.
        EditFocusGroup* member = (*group)[static_cast<size_t>(((self + step * i) % count + count) % count)];
        if (member->isFocusable()) {
            setFocus(false);
            member->setFocus(true);
            return true;
        }
    }
    return false;
}

} // namespace Control
