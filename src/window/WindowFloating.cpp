/*
 * Shows a panel in a window of its own, owned by the main window, and forwards that window's
 * messages to the panel. The window opens at the position and size stored in the panel's layout
 * and carries a merge item in its system menu. It paints through its own render target. Size,
 * paint and close messages become calls on the panel; placement changes are written into its
 * layout.
 */
#include "window/WindowFloating.h"

#include "system/Exception.h"
#include "window/BaseMenu.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

#include <dwmapi.h>

namespace Window {

WindowFloating::WindowFloating(WindowClient& client) : client_(&client)
{
    createWindow();
}

WindowFloating::~WindowFloating()
{
    // The main window is made active before the floating window goes away.
    if (window_) {
        if (HWND main = client_->windowService->getMainWindow()) {
            ::SetActiveWindow(main);
        }
        detachFrom(window_.get());
    }
}

void WindowFloating::updateTexts()
{
    ::SetWindowTextW(window_.get(), translateMenuText(client_->windowId).c_str());
    // The merge item is found by its command id, so its label can be replaced whenever the texts
    // are refreshed.
    const std::wstring merge = translateMenuText(L"ウィンドウを統合");
    ::ModifyMenuW(::GetSystemMenu(window_.get(), FALSE), mergeCommand, MF_BYCOMMAND | MF_STRING, mergeCommand,
                  merge.c_str());
}

void WindowFloating::createWindow()
{
    const WindowClient::LayoutConfig& layout = client_->layout;
    const std::wstring title = translateMenuText(client_->windowId);
    window_.reset(::CreateWindowExW(0, WindowService::className, title.c_str(),
                                    WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
                                    layout.x, layout.y, layout.w, layout.h, client_->windowService->getMainWindow(),
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr));
    if (!window_) {
        throw System::Exception::fromLastError("CreateWindowExW", "Window::WindowFloating::createWindow");
    }
    // The merge item goes in first with empty text, followed by a separator; updateTexts then
    // fills in the translated title and label.
    HMENU systemMenu = ::GetSystemMenu(window_.get(), FALSE);
    ::InsertMenuW(systemMenu, 0, MF_BYPOSITION | MF_STRING, mergeCommand, L"");
    ::InsertMenuW(systemMenu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    updateTexts();
    // Removing WS_CAPTION after creation needs SWP_FRAMECHANGED for the frame to be recomputed;
    // the sizing border stays.
    if (client_->kind == WindowClient::KindFloatingNoCaption) {
        ::SetWindowLongPtrW(window_.get(), GWL_STYLE, ::GetWindowLongPtrW(window_.get(), GWL_STYLE) & ~WS_CAPTION);
        ::SetWindowPos(window_.get(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        const BOOL dark = TRUE;
        ::DwmSetWindowAttribute(window_.get(), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
    }
    attachTo(window_.get());
    renderTarget_.createRenderTarget(window_.get());
}

LRESULT WindowFloating::procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowClient::LayoutConfig& layout = client_->layout;
    switch (message) {
    case WM_SIZE: {
        const int32_t width = LOWORD(lParam);
        const int32_t height = HIWORD(lParam);
        // The render target is resized only when the size really changed.
        if (width != renderTarget_.getWidth() || height != renderTarget_.getHeight()) {
            renderTarget_.resize(width, height);
        }
        if (!client_->isHidden()) {
            // Forced, so the panel is moved and painted even when its computed rectangle is
            // unchanged.
            client_->updatePlacement(true);
        }
        ::ValidateRect(window, nullptr);
        return 0;
    }
    case WM_PAINT:
        // Painting goes through the panel, and the window is validated afterwards without
        // BeginPaint; without that, WM_PAINT would keep arriving.
        if (!client_->isHidden()) {
            client_->procPaint();
        }
        ::ValidateRect(window, nullptr);
        return 0;
    case WM_PRINTCLIENT:
        if (!client_->isHidden()) {
            // Draws the panel into the device context the message supplies.
            renderTarget_.drawToDC(reinterpret_cast<HDC>(wParam), [this] { client_->procPaint(); });
        }
        return 0;
    case WM_CLOSE:
        // Closing hides the panel through toggleVisible instead of destroying the window.
        client_->toggleVisible();
        return 0;
    // Each move or resize is copied into the layout's x, y, w, h and zoom, which its section
    // keeps; default processing still runs, so WM_SIZE and WM_MOVE follow.
    case WM_WINDOWPOSCHANGED:
        WindowService::keepPlacement(window, *reinterpret_cast<const WINDOWPOS*>(lParam), layout.x, layout.y, layout.w,
                                     layout.h, layout.zoom);
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        // Any other system command gets default processing.
        if (wParam == mergeCommand) {
            client_->merge();
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    default:
        // All remaining messages go to the window service's shared handler.
        return WindowService::defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace Window
