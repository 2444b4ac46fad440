#pragma once

#include "dialog/DialogItem.h"

namespace Dialog {

// An integer within [minimum, maximum]. Without negative bounds the field takes digits only.
class DialogItemInteger : public DialogItem {
public:
    DialogItemInteger(const wchar_t* caption, int value, int minimum, int maximum)
        : DialogItem(caption), value(value), minimum(minimum), maximum(maximum)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    int value;
    int minimum;
    int maximum;
};

// A real number within [minimum, maximum].
class DialogItemNumber : public DialogItem {
public:
    DialogItemNumber(const wchar_t* caption, double value, double minimum, double maximum)
        : DialogItem(caption), value(value), minimum(minimum), maximum(maximum)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;

    double value;
    double minimum;
    double maximum;
};

// A width and a height side by side, each within [32, 16384].
class DialogItemImageSize : public DialogItem {
public:
    DialogItemImageSize(const wchar_t* caption, int width, int height)
        : DialogItem(caption), imageWidth(width), imageHeight(height)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;

    int imageWidth;
    int imageHeight;
    int minimum = 32;
    int maximum = 16384;
    HWND widthEdit = nullptr;
    HWND heightEdit = nullptr;
};

} // namespace Dialog
