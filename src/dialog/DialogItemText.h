#pragma once

#include "dialog/DialogItem.h"

#include <string>

namespace Dialog {

// A one-line text field; a required field refuses an empty text.
class DialogItemText : public DialogItem {
public:
    DialogItemText(const wchar_t* caption, std::wstring value, bool required = false)
        : DialogItem(caption), value(std::move(value)), required(required)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    std::wstring value;
    bool required;

protected:
    // Reads the text of the window into value; false (with the tooltip) for a required field
    // left empty.
    bool submitText(HWND window);
};

// A name that becomes part of a file name or key: no path or separator characters.
class DialogItemNameText : public DialogItemText {
public:
    using DialogItemText::DialogItemText;
    bool submit() override;
};

// A move amount: seconds ("30", "1.5") or frames ("5f").
class DialogItemMoveFrameText : public DialogItemText {
public:
    using DialogItemText::DialogItemText;
    bool submit() override;
};

// A file path with a button beside it; the button's id is that of an extra button of the
// dialog without a caption, whose action runs on the click.
class DialogItemFile : public DialogItemText {
public:
    DialogItemFile(const wchar_t* caption, std::wstring value, const wchar_t* buttonCaption, int buttonId,
                   bool required = false)
        : DialogItemText(caption, std::move(value), required), buttonCaption(buttonCaption), buttonId(buttonId)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    void measure(HDC dc) override;

    const wchar_t* buttonCaption;
    int buttonWidth = 0;
    int buttonId;
    HWND button = nullptr;
};

} // namespace Dialog
