#pragma once

#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Window {
class WindowClient;
}

namespace Component {

// The title bar of a tool window without a title header of its own (colour, text and time-curve
// windows): a menu button with the window's icon, the title, and the owner's buttons at the
// right end, the first added leftmost. A press on a floating window's bar moves the window; a
// click that moved nothing runs the owner's callback. The bar takes the owner's colour picks.
// Built by its owner's constructor; floating or docking rebuilds the owner and so the bar. The
// plain title follows a change of language; the owner's own text is the owner's to translate.
class WindowTitleControl : public Window::WindowControlRenderTarget {
public:
    // At the top of the owner's container, full width, height pixels high.
    WindowTitleControl(Window::WindowControlContainer& parent, Window::WindowClient& owner, int32_t height,
                       std::wstring title, Bitmap menuBitmap);
    ~WindowTitleControl() override;
    WindowTitleControl(const WindowTitleControl&) = delete;
    WindowTitleControl& operator=(const WindowTitleControl&) = delete;

    void procLeftButtonDown(int x, int y) override;
    void procMouseEnter() override;
    void procMouseLeave() override;
    void procPickColor(const uint8_t* rgb) override;
    void procPaint() override;
    void procMove() override;

    // The plain title, translated, in the dim text colour.
    void setTitle();
    // A text of the owner's own (the edited item) in place of the title, in the text colour.
    void setText(const std::wstring& text);
    Control::BitmapButtonControl& addBitmapButton(Bitmap bitmap);
    Control::IconButtonControl& addIconButton(const Media::VectorIcon* icon);
    // Hides the owner and closes its gap in the docking layout.
    Control::IconButtonControl& addCloseButton();
    // The docked menu: "個別ウィンドウ" floats the owner.
    void showWindowMenu();

    std::function<void(WindowTitleControl&)> clickCallback;
    // The picked bytes, or null when the pick was cancelled.
    std::function<void(const uint8_t* rgb)> pickCallback;

    Window::WindowControlContainer children{*this};
    Control::BitmapButtonControl menuButton;
    Control::TextControl titleText;
    Control::LayoutControl buttonArea;

private:
    // Places a new right-hand button n at its slot and widens the button area to n buttons.
    void placeButton(Window::WindowControl& button);
    void openSystemMenu();
    bool ownerFloating() const;

    Window::WindowClient& owner_;
    int32_t height_;
    std::wstring title_;
    bool showsTitle_ = true;
    std::vector<std::unique_ptr<Control::BitmapButtonControl>> bitmapButtons_;
    std::vector<std::unique_ptr<Control::IconButtonControl>> iconButtons_;
    int32_t buttonCount_ = 0;
};

} // namespace Component
