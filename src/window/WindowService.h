#pragma once

#include "sync/WaitHandleRegistry.h"
#include "system/Config.h"
#include "system/Singleton.h"
#include "window/DockLayout.h"
#include "window/WindowHandle.h"
#include "window/WindowMenuManager.h"
#include "window/WindowMouse.h"
#include "window/WindowProcHook.h"
#include "window/WindowRenderTarget.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Event {
class EventService;
}
namespace System {
class IniFile;
}

namespace Window {

class WindowClient;

// Owns the window class, the main window and the UI thread's message loop, and tiles the docked
// panels into the main window with separators the user drags. It is the object under the mouse
// where no panel lies. UI thread only; other threads reach it through event commands.
class WindowService : public WindowMenuManager,
                      public WindowMouse,
                      public WindowProcHook,
                      public Sync::WaitHandleRegistry {
public:
    struct WindowClientReference {
        // The count of ids when the id was first registered.
        int32_t number;
        // Null after the panel was unregistered.
        WindowClient* client;
    };

    // Called by an export while it runs: with input disabled, input messages are answered without
    // effect unless the filter takes them.
    using InputFilter = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    static constexpr const wchar_t* className = L"sorvel2Manager";

    WindowService();
    WindowService(Event::EventService& eventService, System::IniFile& store);
    ~WindowService();
    WindowService(const WindowService&) = delete;
    WindowService& operator=(const WindowService&) = delete;

    // Runs until the main window is gone. An exception thrown while a message was handled (an
    // EventCommandType::Rethrow among them) leaves here.
    void processMessage();
    void addWaitHandle(HANDLE handle, std::function<void()> callback) override;
    void removeWaitHandle(HANDLE handle) override;

    void updateLayout();
    void layoutClients(int32_t width, int32_t height);
    void paintClients();

    // Rebuilds the panel after the current message: its own methods may be on the stack now.
    void requestRecreate(const wchar_t* windowId);
    static constexpr UINT recreateMessage = WM_APP + 1;

    void registerClient(WindowClient* client);
    void unregisterClient(WindowClient* client);
    // Visible docked panels of the area, top to bottom in areas 0 and 1, else left to right.
    std::vector<WindowClient*> getAreaClients(int32_t area) const;

    void normalizeLayout();
    void fitClientIntoArea(WindowClient* client);
    void moveClientToFirst(WindowClient* client);
    void moveClientToLast(WindowClient* client);

    static LRESULT CALLBACK commonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // WM_WINDOWPOSCHANGED of a top-level window whose placement is kept: the zoom state, and the
    // position and size of the normal window (none of it while minimised).
    static void keepPlacement(HWND window, const WINDOWPOS& position, int& x, int& y, int& w, int& h, int& zoom);
    LRESULT procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procLeftButtonDown(int x, int y) override;
    void procCaptureLost() override;

    static void setInputLock(bool enabled, InputFilter filter);
    // Asked before the main window closes; false keeps it (the discard question of the project).
    void setCloseQuery(std::function<bool()> query) { closeQuery_ = std::move(query); }

    // Null leaves a text as it is.
    void setFooterText(const wchar_t* left, const wchar_t* right);
    // A progress text (translated, then the detail after a space) replaces the left footer text
    // and shows the wait cursor until it is set empty again.
    void setProgressText(const wchar_t* text, const wchar_t* detail, float progress);
    const std::wstring& getProgressText() const { return progressText_; }

    HWND getMainWindow() const { return mainWindow_.get(); }
    // The main window of the running service, or null before it exists and after it is gone.
    static HWND findMainWindow()
    {
        const WindowService* service = System::Singleton<WindowService>::find();
        return service ? service->getMainWindow() : nullptr;
    }
    WindowRenderTarget& getRenderTarget() { return renderTarget_; }
    int32_t getDockWidth() const { return dock_.width; }
    int32_t getDockHeight() const { return dock_.height; }
    const std::vector<WindowClient*>& getDockedClients() const { return dock_.clients; }
    const std::vector<WindowClient*>& getDragClients() const { return dock_.dragClients; }
    const std::unordered_map<std::wstring, WindowClientReference>& getClientIds() const { return clientIds_; }
    // Runs `show` with the main window as owner while the framework windows are disabled (no
    // owner without a main window) and returns its answer: the modal boxes and dialogs.
    int runModalBox(const std::function<int(HWND owner)>& show);

private:
    using Separator = DockLayout::Separator;

    void registerClass();
    void createWindowManager();
    LRESULT procMainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void dispatch(MSG& message);
    // Dispatches every queued message; false when WM_QUIT was among them.
    bool drainInput();
    static void rethrowPending();

    void relayout();
    void paintWindow();
    void paintEmptySpace();
    void paintFooter();
    void repaintFooter();

    std::optional<Separator> findSeparator(int x, int y) const;
    bool completeDragSet(Separator& separator) const;
    void exchangeClients(bool towardsStart);

    WindowRenderTarget renderTarget_;
    Event::EventService* eventService_;
    HINSTANCE instance_;
    std::wstring title_ = L"Sorvel Layrix2";
    // The client area, at 0, 0: what the mouse service hit-tests for this object.
    Rect clientRect_;
    std::unordered_map<std::wstring, WindowClientReference> clientIds_;
    std::unordered_map<HANDLE, std::function<void()>> waitHandles_;
    std::function<bool()> closeQuery_;
    std::wstring footerLeft_;
    std::wstring footerRight_;
    std::wstring progressText_;
    float progress_ = 0.0f;

    int x_ = 0;
    int y_ = 0;
    int w_ = 1280;
    int h_ = 720;
    int zoom_ = 0;
    System::Config::Section section_{"Window"};
    System::Config::Int xParameter_{section_, "x", &x_};
    System::Config::Int yParameter_{section_, "y", &y_};
    System::Config::Int wParameter_{section_, "w", &w_};
    System::Config::Int hParameter_{section_, "h", &h_};
    System::Config::Int zoomParameter_{section_, "zoom", &zoom_};
    System::Config::Binding binding_;

    // An exception leaving a window procedure must not unwind through the system's dispatch
    // frames (Wine and 64-bit Windows swallow it): it is kept here and thrown again by the loop.
    static inline std::exception_ptr pendingException_;

    DockLayout dock_;

    // Declared last, so that they go first: the main window, then its class.
    static void unregisterClass(HINSTANCE instance);
    System::UniqueHandle<HINSTANCE, &WindowService::unregisterClass> registeredClass_;
    WindowHandle mainWindow_;
};

} // namespace Window
