#pragma once

#include "window/WindowHandle.h"
#include "window/WindowProcHook.h"
#include "window/WindowRenderTarget.h"

#include <windows.h>

namespace Window {

class WindowClient;

// The top-level window that shows one floating panel, with its own Direct2D target. Owned by
// the panel. UI thread only.
class WindowFloating : public WindowProcHook {
public:
    // The command of the system menu item that docks the panel again.
    static constexpr UINT mergeCommand = 50000;

    explicit WindowFloating(WindowClient& client);
    ~WindowFloating();
    WindowFloating(const WindowFloating&) = delete;
    WindowFloating& operator=(const WindowFloating&) = delete;

    LRESULT procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND getWindow() const { return window_.get(); }
    // The caption and the system menu's dock item in the current language.
    void updateTexts();
    WindowRenderTarget& getRenderTarget() { return renderTarget_; }

private:
    void createWindow();

    WindowRenderTarget renderTarget_;
    WindowClient* client_;
    // Last: the window goes before the target that draws it.
    WindowHandle window_;
};

} // namespace Window
