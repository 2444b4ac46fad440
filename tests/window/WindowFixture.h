/*
 * Builds the main window of a temporary installation with the shipped conf files copied in. The
 * setting, event, mouse and window singletons are held in that order and destroyed in reverse
 * after the panels. Helpers add panels, set the client size and lay out, and send mouse messages
 * synchronously. Tests reach the panels through panels_ in the order they were added.
 */
#pragma once

#include "../support/TempInstall.h"
#include "event/EventService.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowMouseService.h"
#include "window/WindowRenderTarget.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace WindowTest {

// The shipped conf files sit beside the test executable, so they are copied from this folder.
inline std::filesystem::path exeFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// A panel that fills its rectangle and counts its moves.
class TestPanel : public Window::WindowClient {
public:
    using WindowClient::WindowClient;
    // Fills the whole rectangle inside a DrawScope, so a shown panel leaves visible pixels.
    void procPaint() override
    {
        Window::WindowRenderTarget& target = getRenderTarget();
        const Window::WindowRenderTarget::DrawScope scope(target);
        target.fillRectangle(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                             Window::WindowRenderTarget::StyleColor::Background);
    }
    void procMove() override { ++moves; }
    // Nothing to rebuild: the test panel keeps no native resources.
    void recreateClient() override {}

    int moves = 0;
};

// The main window of a fresh installation with the shipped conf files: settings, event, mouse
// and window services as start-up builds them.
class WindowFixture : public ::testing::Test {
protected:
    // The conf files are copied before any service is built.
    WindowFixture()
    {
        for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
            std::filesystem::copy_file(exeFolder() / name, install_.install() / name);
        }
        settings_ = std::make_unique<System::SingletonHolder<Setting::SettingService>>();
        events_ = std::make_unique<System::SingletonHolder<Event::EventService>>();
        mouse_ = std::make_unique<System::SingletonHolder<Window::WindowMouseService>>();
        window_ = std::make_unique<System::SingletonHolder<Window::WindowService>>();
    }

    // Panels go first while the window service they belong to is still alive; the services then go
    // in the reverse of their construction.
    ~WindowFixture() override
    {
        panels_.clear();
        window_.reset();
        mouse_.reset();
        events_.reset();
        settings_.reset();
    }

    Window::WindowService& service() { return System::Singleton<Window::WindowService>::get(); }
    HWND mainWindow() { return service().getMainWindow(); }

    TestPanel& addPanel(const wchar_t* id, const std::string& section, const Window::DefaultLayout& layout)
    {
        // A vector of unique_ptr keeps each panel at a fixed address, so the returned reference
        // and pointers stored by the services stay valid as more are added.
        panels_.push_back(std::make_unique<TestPanel>(id, section, layout, 1));
        return *panels_.back();
    }

    // The panels of a first start, in the order they are built.
    void addDefaultPanels()
    {
        // The fifth value is the docking area index used by getAreaClients, and the last value
        // says whether the panel is shown. The colour panel is the one built hidden.
        addPanel(L"レイヤー編集", "Window.edit", {0.2f, 0.7f, 0.5f, 1.0f, 3, true});
        addPanel(L"オブジェクト設定", "Window.setting", {0.8f, 0.3f, 1.0f, 0.7f, 1, true});
        addPanel(L"プレビュー編集", "Window.preview", {0.2f, 0.0f, 0.8f, 0.7f, 2, true});
        addPanel(L"色設定", "Window.setting.color", {0.8f, 0.7f, 1.0f, 1.0f, 1, false});
        addPanel(L"シーンリスト", "Window.scene.list", {0.0f, 0.7f, 0.2f, 1.0f, 0, true});
        addPanel(L"オブジェクトリスト", "Window.object.list", {0.8f, 0.0f, 1.0f, 0.3f, 1, true});
        addPanel(L"メディアエクスプローラー:1", "Window.explorer:1", {0.0f, 0.0f, 0.2f, 0.7f, 0, true});
    }

    // Sets the client area to the size and lays the panels out.
    void resizeClient(int width, int height)
    {
        // AdjustWindowRectEx with a menu turns the wanted client size into the frame size
        // SetWindowPos takes.
        RECT frame{0, 0, width, height};
        ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0);
        ::SetWindowPos(mainWindow(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // The layout is redone right away, so panel rectangles are valid when this returns.
        service().updateLayout();
    }

    // SendMessage runs the handler before returning, and the coordinates are client-relative,
    // packed into LPARAM.
    void send(UINT message, int x, int y, WPARAM wParam = 0)
    {
        ::SendMessageW(mainWindow(), message, wParam, MAKELPARAM(x, y));
    }

    // A press at one point, moves to another in steps, and the release there.
    void dragMouse(int x, int y, int toX, int toY)
    {
        send(WM_MOUSEMOVE, x, y);
        send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        // Four equal steps by integer division: from 254 to 382 the moves go to 286, 318, 350 and
        // 382.
        for (int step = 1; step <= 4; ++step) {
            send(WM_MOUSEMOVE, x + (toX - x) * step / 4, y + (toY - y) * step / 4, MK_LBUTTON);
        }
        // The release carries no MK_LBUTTON, as a real button-up does.
        send(WM_LBUTTONUP, toX, toY);
    }

    TempInstall install_;
    std::unique_ptr<System::SingletonHolder<Setting::SettingService>> settings_;
    std::unique_ptr<System::SingletonHolder<Event::EventService>> events_;
    std::unique_ptr<System::SingletonHolder<Window::WindowMouseService>> mouse_;
    std::unique_ptr<System::SingletonHolder<Window::WindowService>> window_;
    std::vector<std::unique_ptr<TestPanel>> panels_;
};

} // namespace WindowTest
