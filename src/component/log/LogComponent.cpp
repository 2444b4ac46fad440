/*
 * Builds the log window from a title row, a scroll bar and the line view in one control container,
 * and keeps the three in step. The view's firstLine is the single scroll position: the scroll bar
 * callback, the right-button drag and the view's own timer all write it, then call updateScroll,
 * which caps it and moves the bar onto the rows in view, and repaint, which draws only while the
 * window is shown. Copying and clearing hold the logger's mutex while they touch its view lines.
 */
#include "component/log/LogComponent.h"

#include "dialog/SettingDialogs.h"
#include "setting/Metric.h"
#include "system/Clipboard.h"
#include "system/Exception.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/ReplaceClient.h"
#include "window/WindowMouseService.h"
#include "window/WindowRenderTarget.h"
#include "window/WindowService.h"

#include <algorithm>
#include <mutex>

namespace Component {

namespace {

constexpr Window::DefaultLayout logLayout{0.0f, 0.7f, 1.0f, 1.0f, 4, false};

// Throws when no logger exists; called in the delegating constructor's arguments, so the failure
// comes before any control is built.
System::Logger& requireLogger()
{
    auto* logger = System::Singleton<System::Logger>::find();
    if (logger == nullptr) {
        throw System::Exception::fromMessage("Component::LogComponent", "logger not created.");
    }
    return *logger;
}

// The window service also serves as the wait-handle loop that drives the view's refresh timer.
Window::WindowService& requireWindowService()
{
    auto* window = System::Singleton<Window::WindowService>::find();
    if (window == nullptr) {
        throw System::Exception::fromMessage("Component::LogComponent", "window service not created.");
    }
    return *window;
}

} // namespace

void showLogSettings()
{
    Dialog::LogSettingDialog dialog(L"ログの設定");
    dialog.show();
}

LogComponent::LogComponent() : LogComponent(requireLogger(), requireWindowService()) {}

LogComponent::LogComponent(System::Logger& logger, Sync::WaitHandleRegistry& loop)
    : WindowClientRenderTarget(L"ログ表示", "Window.log", logLayout, KindFloating), title(container, L"ログ"),
      scrollBar(container, -Setting::Metric::ScrollBarSize, Setting::Metric::TitleHeaderHeight + 2,
                Setting::Metric::ScrollBarSize),
      view(container, *this, logger, loop), logger_(logger)
{
    // The context menu, the right-button drag scrolling and the wheel scrolling handled below
    // depend on these flags.
    acceptsContextMenu = true;
    acceptsRightButton = true;
    acceptsWheel = true;
    view.layoutY = Setting::Metric::TitleHeaderHeight + 2;
    view.layoutWidth = -Setting::Metric::ScrollBarSize;
    scrollBar.layoutHeight = 0;
    scrollBar.step = 3;
    // The bar's position becomes the first line; updateScroll caps it again before the repaint.
    scrollBar.scrollCallback = [this](Control::ScrollBarControl&, int position) {
        view.firstLine = position;
        updateScroll();
        repaint();
    };
    procMove();
}

void LogComponent::updateScroll()
{
    // Only an upper cap: with 100 lines and 20 rows the first line is at most 80, which shows the
    // newest rows; with 5 lines it is -15, so the rows fill from the bottom.
    view.firstLine = std::min(view.firstLine, view.total - view.visibleCount);
    scrollBar.minimum = std::min(view.total - 1, 0);
    scrollBar.maximum = std::max(view.total - 1, 0);
    scrollBar.setPosition(scrollBar.start, scrollBar.end);
    // The thumb spans the rows in view, firstLine through firstLine + visibleCount - 1.
    scrollBar.setPosition(view.firstLine, view.firstLine + view.visibleCount - 1);
}

void LogComponent::repaint()
{
    if (isHidden()) {
        return;
    }
    procPaint();
}

void LogComponent::procMove()
{
    // Floating, the window's caption stands for the title row, which hides.
    const int32_t top = isFloating() ? 0 : Setting::Metric::TitleHeaderHeight + 2;
    view.layoutY = top;
    scrollBar.layoutY = top;
    container.updateLayout();
    updateScroll();
}

void LogComponent::procPaint()
{
    // Nothing is drawn while hidden or into an empty client rectangle.
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    // One draw scope covers the paints of all three controls.
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    title.procPaint();
    scrollBar.procPaint();
    view.procPaint();
}

void LogComponent::procMouseWheel(int x, int y, int delta)
{
    // Converts to the scroll bar's coordinates, so the wheel scrolls the log wherever it turns in
    // the window.
    scrollBar.procMouseWheel(x + originX() - scrollBar.originX(), y + originY() - scrollBar.originY(), delta);
}

void LogComponent::procRightButtonDown(int x, int y)
{
    // The drag measures from the scroll position at the press.
    dragStartLine_ = scrollBar.start;
    mouseService->getPress().beginDrag(x, y, Window::Cursor::SizeAll);
}

void LogComponent::procMouseDrag(int, int dy)
{
    // Dragging down shows older lines: with 16-pixel rows a 40-pixel drag moves the top 2 lines
    // back; integer division drops the rest.
    view.firstLine = dragStartLine_ - dy / view.lineHeight;
    updateScroll();
    repaint();
}

std::wstring LogComponent::getLogText() const
{
    std::wstring text;
    const std::lock_guard lock(logger_.getMutex());
    const auto& lines = logger_.getViewLines();
    // Walks the view lines backwards, the reverse of the view, which draws index 0 at the bottom.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        text += makeLogDisplayText(line->text);
        text += L"\r\n";
    }
    return text;
}

void LogComponent::copyLog() const
{
    // The text is built, and the mutex released, before the clipboard write.
    System::Clipboard::setText(getLogText().c_str());
}

void LogComponent::clearLog()
{
    {
        const std::lock_guard lock(logger_.getMutex());
        logger_.clearViewLines();
    }
    repaint();
}

void LogComponent::procContextMenu(int, int)
{
    Window::PopupMenu menu;
    menu.insertItem(L"ログをコピー", [this] { copyLog(); });
    menu.insertItem(L"ログをクリア", [this] { clearLog(); });
    menu.insertSeparator();
    {
        Window::BaseMenu options(menu, L"オプション");
        options.insertItem(L"ログの設定", showLogSettings);
    }
    createWindowMenu(menu);
    menu.show();
}

void LogComponent::recreateClient()
{
    Window::replaceClient<LogComponent>();
}

} // namespace Component
