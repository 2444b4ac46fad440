#pragma once

#include "component/log/LogViewControl.h"
#include "control/ScrollBarControl.h"
#include "control/SmallControls.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <string>

namespace System {
class Logger;
}

namespace Component {

// Shows the log settings dialog "ログの設定".
void showLogSettings();

// The log window "ログ表示": the logger's view lines in their levels' colours, newest at the
// bottom, a scroll bar, the wheel and a right-button drag to scroll, and a context menu to copy or
// clear the log. A process-wide singleton; UI thread only.
class LogComponent : public Window::WindowClientRenderTarget {
public:
    LogComponent();
    LogComponent(System::Logger& logger, Sync::WaitHandleRegistry& loop);

    void procMouseDrag(int dx, int dy) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procContextMenu(int x, int y) override;
    void procPaint() override;
    void procMove() override;
    void recreateClient() override;

    // Keeps the first line at most total - rows and the scroll bar on the rows in view.
    void updateScroll();
    void repaint();
    // Every kept line, oldest first, each followed by CR LF.
    std::wstring getLogText() const;
    void copyLog() const;
    void clearLog();

    Window::WindowControlContainer container{*this};
    Control::TitleHeaderControl title;
    Control::ScrollBarControl scrollBar;
    LogViewControl view;

private:
    System::Logger& logger_;
    int dragStartLine_ = 0;
};

} // namespace Component
