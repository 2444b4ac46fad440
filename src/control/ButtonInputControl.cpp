/*
 * Shows a value as a button that becomes a text field when clicked. Every change in the field goes
 * through filterInput. filterInput fires the begin callback on the first change and stores
 * accepted text through setText, which may notify the change callback. setEditFocus fires the end
 * callback and swaps the field and the button. Both children sit in one container that procMove
 * lays out.
 */
#include "control/ButtonInputControl.h"

#include "control/ControlFonts.h"
#include "resource/TextFormat.h"
#include "window/WindowMouseService.h"

#include <regex>

namespace Control {

ButtonInputControl::ButtonInputControl(Window::WindowControl& parent, int32_t x, int32_t width)
    : WindowControlRenderTarget(parent, x, 0, width, 0)
{
    // The field starts hidden, so only the button shows until typing begins.
    edit.visible = false;
    edit.centerHorizontally = true;
    edit.centerVertically = true;
    edit.changeCallback = [this](EditControl&) { filterInput(); };
    procMove();
}

void ButtonInputControl::procMove()
{
    for (Window::WindowControl* child :
         {static_cast<Window::WindowControl*>(&button), static_cast<Window::WindowControl*>(&edit)}) {
        child->layoutX = 0;
        child->layoutY = 0;
        child->layoutWidth = 0;
        child->layoutHeight = 0;
    }
    children.updateLayout();
}

void ButtonInputControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    // The button is painted first, so the field draws over it.
    button.procPaint();
    edit.procPaint();
}

bool ButtonInputControl::accepts(const std::wstring& typed) const
{
    // A null pattern accepts any text. A pattern must match the whole text, not a part, and it is
    // compiled anew on each call.
    return acceptPattern == nullptr || std::regex_match(typed, std::wregex(acceptPattern, std::regex::ECMAScript));
}

bool ButtonInputControl::setText(const std::wstring& typed, SetTextOptions options)
{
    if (acceptPattern == nullptr) {
        text = typed;
    } else {
        std::wsmatch match;
        const std::wregex pattern(acceptPattern, std::regex::ECMAScript);
        if (std::regex_match(typed, match, pattern)) {
            // The first group becomes the value, e.g. a pattern (\d+)%? with typed 50% gives 50. A
            // pattern without a group gives an empty value.
            text = match.size() > 1 && match[1].matched ? match[1].str() : std::wstring();
        } else {
            text = defaultText;
        }
    }
    if (options.copyToField) {
        edit.text = text;
        // Caret and anchor both at the end, so nothing is selected.
        edit.caret = static_cast<int>(edit.text.size());
        edit.anchor = edit.caret;
        edit.updateTextLayout();
        edit.updateScroll();
    }
    if (options.notify && changeCallback) {
        changeCallback(*this);
    }
    return true;
}

void ButtonInputControl::filterInput()
{
    if (!editing) {
        // The begin callback fires once per typing session; editing stays true until setEditFocus.
        editing = true;
        if (beginCallback) {
            beginCallback(*this);
        }
    }
    // An emptied field first sets the default text as the value and notifies.
    if (edit.text.empty() && !defaultText.empty()) {
        setText(defaultText, {.notify = true});
    }
    // Text the pattern rejects leaves the value as it was before this change.
    if (!accepts(edit.text)) {
        return;
    }
    setText(edit.text, {.notify = true});
}

void ButtonInputControl::setEditFocus(bool gain)
{
    // The end callback fires only when typing had begun.
    if (editing) {
        editing = false;
        if (endCallback) {
            endCallback(*this);
        }
    }
    edit.swapWithButton(gain, text);
}

ButtonInputControl::Button::Button(ButtonInputControl& owner, Window::WindowControlContainer& container)
    : ButtonControl(container, 0, 0, 0, 0), owner_(owner)
{
}

void ButtonInputControl::Button::procLeftButtonDown(int, int)
{
    owner_.setEditFocus(true);
}

void ButtonInputControl::Button::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    // A disabled control is filled with the Grouping brush and shows no text.
    if (!owner_.acceptsMouse) {
        fillRectangle(0, 0, w, h, solidBrush(Brush::Grouping));
        return;
    }
    // The pressed state borrows the focus-border colour for the body.
    const Brush body = pressed ? Brush::BorderFocus : hovered ? Brush::ButtonBodyHover : Brush::ButtonBody;
    fillRectangle(0, 0, w, h, solidBrush(body));
    // The placeholder stands in only while the value is empty.
    const std::wstring& shown = owner_.text.empty() ? owner_.placeholderText : owner_.text;
    if (!shown.empty()) {
        IDWriteTextFormat* format = ControlFonts::get()[Resource::TextFormatList::EditControl].createResource();
        const TextSize size = measureText(format, shown);
        drawText(shown.c_str(), format, solidBrush(Brush::Text), (w - size.width) / 2, (h - size.height) / 2, 0, 0);
    }
}

void ButtonInputControl::Edit::procKillFocus(Window::WindowMouse* cause)
{
    TypingFieldEdit::procKillFocus(cause);
    // The arrow cursor is restored after the field loses focus.
    mouseService->getCursors().setCursor(Window::Cursor::Arrow);
}

void ButtonInputControl::Edit::setFocus(bool gain)
{
    if (gain) {
        // Gaining focus goes through setEditFocus, so the end callback and the swap run as for a
        // click.
        owner_.setEditFocus(true);
    } else {
        procKillFocus(nullptr);
    }
}

} // namespace Control
