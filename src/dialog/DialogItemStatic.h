#pragma once

#include "dialog/DialogItem.h"

#include <string>

namespace Dialog {

// A note line, optionally with an icon at its left and in the bold font.
class DialogItemStatic : public DialogItem {
public:
    DialogItemStatic(std::wstring text, int iconSize) : text(std::move(text)), iconSize(iconSize) {}

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override {}
    void measure(HDC dc) override;

    std::wstring text;
    int iconSize;
    DWORD style = 0;
    HICON icon = nullptr; // not owned
    bool bold = false;
};

// Empty space of its height.
class DialogItemMargin : public DialogItem {
public:
    explicit DialogItemMargin(int margin) { height = margin; }

    void create(HWND, int, int, int, int) override {}
    bool submit() override { return true; }
    void update() override {}
};

// The answer row of a question: a wide accept button (id 6, submits like OK) and a cancel
// button (id 2) at the right.
class DialogItemConfirmButton : public DialogItem {
public:
    DialogItemConfirmButton(const wchar_t* acceptCaption, const wchar_t* cancelCaption)
        : acceptCaption(acceptCaption), cancelCaption(cancelCaption)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void measure(HDC dc) override;

    const wchar_t* acceptCaption;
    const wchar_t* cancelCaption;
    int cancelWidth = 0;
    HWND acceptButton = nullptr;
    HWND cancelButton = nullptr;
};

} // namespace Dialog
