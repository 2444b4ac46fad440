/*
 * Runs a title bar control. The constructor lays out the menu button, the title text and a button
 * area as children, and picks the menu button's action from whether the owner floats at that
 * moment. Each added button goes into buttonArea and moves the area left by one bar height. A left
 * press on a floating owner hands the window to the system move loop, and the click callback runs
 * only if the window rectangle came back unchanged. Painting fills the bar with a hover-dependent
 * brush, copies it to every button's background and then paints the children.
 */
#include "component/common/WindowTitleControl.h"

#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/BaseMenu.h"
#include "window/PopupPointer.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include <windows.h>

namespace Component {

// The menu button is a square inset by 2 pixels, and the title starts just right of it at height +
// 2. buttonArea starts with no buttons and is repositioned by placeButton.
WindowTitleControl::WindowTitleControl(Window::WindowControlContainer& parent, Window::WindowClient& owner,
                                       int32_t height, std::wstring title, Bitmap menuBitmap)
    : WindowControlRenderTarget(parent, 0, 0, 0, height), menuButton(children, 2, 2, height - 4, height - 4),
      titleText(children, height + 2, 0, 0, 0, std::wstring(), 0), buttonArea(children, -1, 2, 0, -2), owner_(owner),
      height_(height), title_(std::move(title))
{
    mouseService->removeMouse(&buttonArea);
    menuButton.bitmap = menuBitmap;
    // The state at construction decides: floating and docking rebuild the owner and this bar.
    if (ownerFloating()) {
        menuButton.clickCallback = [this](Control::ButtonControl&) { openSystemMenu(); };
    } else {
        menuButton.clickCallback = [this](Control::ButtonControl&) { showWindowMenu(); };
    }
    setTitle();
    if (auto* translate = System::Singleton<Translate::TranslateService>::find()) {
        // The layout that follows a switch paints the bar again.
        translate->addLanguageListener(this, [this] {
            // While the owner's own text is shown, a language change leaves it untouched.
            if (showsTitle_) {
                titleText.text = Window::translateMenuText(title_);
            }
        });
    }
}

WindowTitleControl::~WindowTitleControl()
{
    if (auto* translate = System::Singleton<Translate::TranslateService>::find()) {
        translate->removeLanguageListeners(this);
    }
}

bool WindowTitleControl::ownerFloating() const
{
    return owner_.isFloating();
}

void WindowTitleControl::setTitle()
{
    titleText.text = Window::translateMenuText(title_);
    // The dim brush marks the plain title; showsTitle_ tells the language listener which text is
    // shown.
    titleText.textBrush = Brush::TextDisable;
    showsTitle_ = true;
}

void WindowTitleControl::setText(const std::wstring& text)
{
    titleText.text = text;
    titleText.textBrush = Brush::Text;
    showsTitle_ = false;
}

void WindowTitleControl::placeButton(Window::WindowControl& button)
{
    // buttonCount_ has already been incremented, so button n sits at x = height_ * (n - 1) inside
    // the area, and the area's x becomes -n * height_. With height 24 and a third button, the
    // button's x is 48 and the area's x is -72.
    button.layoutX = height_ * (buttonCount_ - 1);
    button.layoutY = 0;
    button.layoutWidth = height_ - 4;
    button.layoutHeight = 0;
    buttonArea.layoutX = -buttonCount_ * height_;
    children.updateLayout();
}

Control::BitmapButtonControl& WindowTitleControl::addBitmapButton(Bitmap bitmap)
{
    ++buttonCount_;
    auto& button =
        *bitmapButtons_.emplace_back(std::make_unique<Control::BitmapButtonControl>(buttonArea, 0, 0, height_ - 4, 0));
    button.bitmap = bitmap;
    placeButton(button);
    return button;
}

Control::IconButtonControl& WindowTitleControl::addIconButton(const Media::VectorIcon* icon)
{
    ++buttonCount_;
    auto& button =
        *iconButtons_.emplace_back(std::make_unique<Control::IconButtonControl>(buttonArea, 0, 0, height_ - 4, 0));
    button.icon = icon;
    button.iconBrush = Brush::Text;
    placeButton(button);
    return button;
}

Control::IconButtonControl& WindowTitleControl::addCloseButton()
{
    Control::IconButtonControl& button = addIconButton(&Media::Icons::cross);
    Window::WindowClient* owner = &owner_;
    button.clickCallback = [owner](Control::ButtonControl&) {
        // Clicking an owner that is already hidden does nothing and skips the layout update.
        if (owner->isHidden()) {
            return;
        }
        owner->setVisible(false);
        owner->windowService->updateLayout();
    };
    return button;
}

void WindowTitleControl::showWindowMenu()
{
    Window::PopupMenu menu;
    Window::WindowClient* owner = &owner_;
    menu.insertItem(L"個別ウィンドウ", [owner] { owner->setFloating(true); });
    menu.show();
}

void WindowTitleControl::openSystemMenu()
{
    // Without a floating window there is no system menu to show.
    if (!owner_.floatingWindow) {
        return;
    }
    const HWND floating = owner_.floatingWindow->getWindow();
    // The menu opens at the bar's bottom-left corner, converted from client to screen coordinates.
    POINT corner{rect.x, rect.y + rect.height};
    ::ClientToScreen(hwnd, &corner);
    const HMENU system = ::GetSystemMenu(floating, FALSE);
    Window::yieldPointerToPopup();
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen command, or 0 when cancelled, instead
    // of sending it. The command is then posted to the floating window as WM_SYSCOMMAND.
    const int command = static_cast<int>(::TrackPopupMenu(system, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                          corner.x, corner.y, 0, floating, nullptr));
    if (command != 0) {
        ::PostMessageW(floating, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
    }
}

void WindowTitleControl::procLeftButtonDown(int, int)
{
    if (ownerFloating() && owner_.floatingWindow) {
        const HWND floating = owner_.floatingWindow->getWindow();
        // The control's own drag and mouse capture are dropped before the system move loop takes
        // the mouse.
        mouseService->getPress().cancelDrag();
        ::ReleaseCapture();
        RECT before{};
        ::GetWindowRect(floating, &before);
        // The system's modal move loop runs until the button is released.
        ::SendMessageW(floating, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        RECT after{};
        ::GetWindowRect(floating, &after);
        // A changed rectangle means the press was a drag, so the click callback is skipped; an
        // unchanged one counts as a click.
        if (!::EqualRect(&before, &after)) {
            return;
        }
    }
    if (clickCallback) {
        clickCallback(*this);
    }
}

void WindowTitleControl::procMouseEnter()
{
    // Only a clickable bar changes colour on hover, so only then is a repaint needed.
    if (clickCallback) {
        procPaint();
    }
}

void WindowTitleControl::procMouseLeave()
{
    if (clickCallback) {
        procPaint();
    }
}

void WindowTitleControl::procPickColor(const uint8_t* rgb)
{
    if (pickCallback) {
        pickCallback(rgb);
    }
}

void WindowTitleControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    // The hover brush applies only with a click callback, matching the repaints on enter and
    // leave.
    const Brush brush = hovered && clickCallback ? Brush::GroupingSelect : Brush::Grouping;
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(brush));
    // Buttons take the bar's brush as their background before the children paint, so they match
    // the current hover state.
    menuButton.backgroundBrush = brush;
    for (const auto& button : bitmapButtons_) {
        button->backgroundBrush = brush;
    }
    for (const auto& button : iconButtons_) {
        button->backgroundBrush = brush;
    }
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
}

void WindowTitleControl::procMove()
{
    // A move or resize re-runs the children's layout against the bar's new rectangle.
    children.updateLayout();
}

} // namespace Component
