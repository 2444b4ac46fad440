#pragma once

#include "control/ButtonControl.h"
#include "media/VectorIcon.h"
#include "system/Timer.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Control {

// A button drawn from a vector icon. Unframed and without an icon brush it shows its state
// through the colour of the icon itself.
class IconButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;

    void procPaint() override;

    const Media::VectorIcon* icon = nullptr;
    bool framed = false;
    // Style brushes by entry, so that they follow the window's target.
    std::optional<Brush> backgroundBrush;
    std::optional<Brush> iconBrush;
};

// An icon button that clicks at the press, again after the key-repeat delay and then at every
// key-repeat interval until the release.
class RepeatClickButtonControl : public IconButtonControl {
public:
    // Framed, at y 0 with the parent's full height.
    RepeatClickButtonControl(Window::WindowControl& parent, int32_t x, int32_t width, const Media::VectorIcon* icon);
    // Unframed at 0, 0, 0, 0, for an owner that places it.
    explicit RepeatClickButtonControl(Window::WindowControlContainer& container,
                                      const Media::VectorIcon* icon = nullptr);
    ~RepeatClickButtonControl();

    void procLeftButtonDown(int x, int y) override;
    void procCaptureLost() override;

    std::function<void(RepeatClickButtonControl&)> pressCallback;
    std::function<void(RepeatClickButtonControl&)> releaseCallback;

private:
    void click();

    System::Timer timer_;
};

// A button showing a bitmap stretched over it.
class BitmapButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;

    void procPaint() override;

    // The window's icon bitmap by entry, so that it follows the window's target.
    std::optional<Bitmap> bitmap;
    bool framed = false;
    std::optional<Brush> backgroundBrush;
};

// A button holding a checked state, shown by drawCheck over its background.
class CheckButtonControl : public ButtonControl {
public:
    // Unchecked and framed.
    CheckButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    CheckButtonControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height);

    void procPaint() override;
    // A tick in "Text" when checked.
    virtual void drawCheck();

    // Clicking inverts the checked state, then calls the callback.
    void setCheckCallback(std::function<void(CheckButtonControl&)> callback);

    bool checked = false;
    bool framed = true;
    std::function<void(CheckButtonControl&)> checkCallback;
    // The background when neither hovered, pressed nor framed and checked; "Grouping" when unset.
    std::function<ID2D1SolidColorBrush*()> backgroundProvider;
};

// A check button showing one of two bitmaps; unframed.
class CheckBitmapButtonControl : public CheckButtonControl {
public:
    CheckBitmapButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    CheckBitmapButtonControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                             int32_t height);

    void drawCheck() override;

    std::optional<Bitmap> checkedBitmap;
    std::optional<Bitmap> uncheckedBitmap;
};

// A check button whose caption is bright when checked and dim when not.
class CheckTextButtonControl : public CheckButtonControl {
public:
    using CheckButtonControl::CheckButtonControl;

    void drawCheck() override;

    std::wstring caption;
};

} // namespace Control
