/*
 * Creates the window class and the main window, runs the UI thread's message loop, and routes
 * every message of windows of that class. commonWindowProc is the one static procedure: it finds
 * the attached WindowProcHook, applies the input lock, lets the popup list and the mouse service
 * take messages first, and hands the rest to the hook, which for the main window is
 * procMainWindow. Exceptions raised inside it are parked in pendingException_ and thrown again
 * after each dispatch, so they leave processMessage. The loop blocks in GetMessageW, or, while
 * wait handles are registered, in MsgWaitForMultipleObjects, running the signalled handle's
 * callback and then draining the queue.
 */
#include "window/WindowService.h"

#include "event/EventCommand.h"
#include "event/EventService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Clipboard.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/DropTarget.h"
#include "window/ListBox.h"
#include "window/ModalWindowSection.h"
#include "window/PopupPointer.h"
#include "window/ToolTips.h"
#include "window/WindowClient.h"
#include "window/WindowMouseService.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace Window {

namespace {

constexpr const char* servicePlace = "Window::WindowService::WindowService";
// Every input, touch and pointer message as well as posted and sent ones.
constexpr DWORD wakeMask = 0x1CFF;

// Process-wide input lock, shared by every window through commonWindowProc; enabled means input
// flows normally.
struct InputLock {
    bool enabled = true;
    WindowService::InputFilter filter;
};

// A function-local static exists before any window procedure reads it, whatever order other
// statics are built in.
InputLock& inputLock()
{
    static InputLock lock;
    return lock;
}

// The messages swallowed while the lock is off: close, commands, every keyboard message up to
// WM_UNICHAR, every mouse message including the wheels, and the drop target's message range.
bool isLockedInput(UINT message)
{
    return message == WM_CLOSE || message == WM_COMMAND || (message >= WM_KEYFIRST && message <= WM_UNICHAR) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSEHWHEEL) ||
           (message >= DropTarget::dragOverMessage && message <= DropTarget::takeDropMessage);
}

} // namespace

WindowService::WindowService()
    : WindowService(System::Singleton<Event::EventService>::get(),
                    System::Singleton<Setting::SettingService>::get().getMainStore())
{
    // The footer size comes from the "Footer" font setting, with the default footer size passed to
    // toFloat as its fallback.
    const auto& font = System::Singleton<Setting::SettingService>::get().font;
    renderTarget_.setTextFont(Setting::Metric::DefaultFamily,
                              font.getValue("Footer").toFloat(Setting::Defaults::footerFontSize));
}

WindowService::WindowService(Event::EventService& eventService, System::IniFile& store)
    : WindowMouse(nullptr, &clientRect_, 0), eventService_(&eventService), instance_(::GetModuleHandleW(nullptr)),
      binding_(section_, store)
{
    // Order matters: common controls and the class must exist before createWindowManager makes the
    // main window, and the command window and clipboard owner can be installed only once that
    // window exists.
    const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    if (!::InitCommonControlsEx(&controls)) {
        throw System::Exception::fromLastError("InitCommonControlsEx", servicePlace);
    }
    registerClass();
    createWindowManager();

    Event::commandWindow().install(mainWindow_.get());
    eventService_->setCommandHandlers({
        [](const std::exception& error) { System::ErrorReport::showException(error); },
        // The text is shown as it is, never read as a format.
        [](const std::wstring& text) { System::ErrorReport::showError(L"%s", text.c_str()); },
        [this] { updateLayout(); },
        [](const std::shared_ptr<void>& image) {
            // The image arrives type-erased and is read as a Clipboard::Image, so whoever issues
            // this command must put one behind the pointer.
            System::Clipboard::setImage(*static_cast<const System::Clipboard::Image*>(image.get()));
        },
        {},
    });
    System::Clipboard::ownerWindow().install(mainWindow_.get());
}

// The command window, clipboard owner and command handlers are cleared before the main window is
// destroyed, so no command or clipboard message is routed to this object while it goes.
WindowService::~WindowService()
{
    System::Clipboard::ownerWindow().install(nullptr);
    Event::commandWindow().install(nullptr);
    eventService_->setCommandHandlers({});
    // Null when the user closed the window, since WM_NCDESTROY released the handle; then there is
    // nothing to destroy.
    if (mainWindow_) {
        mainWindow_.reset();
        // The quit that the destruction posts is for a loop that has already ended.
        MSG quit;
        ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

void WindowService::unregisterClass(HINSTANCE instance)
{
    ::UnregisterClassW(className, instance);
}

// Writes nothing while minimised, so the last normal placement survives. Maximised only sets zoom
// to 1 and keeps the normal rectangle; otherwise zoom is 0 and the position or size is copied
// unless its flag says it did not change. Example: a move with SWP_NOSIZE updates x and y and
// leaves w and h.
void WindowService::keepPlacement(HWND window, const WINDOWPOS& position, int& x, int& y, int& w, int& h, int& zoom)
{
    if (::IsIconic(window)) {
        return;
    }
    if (::IsZoomed(window)) {
        zoom = 1;
        return;
    }
    zoom = 0;
    if (!(position.flags & SWP_NOMOVE)) {
        x = position.x;
        y = position.y;
    }
    if (!(position.flags & SWP_NOSIZE)) {
        w = position.cx;
        h = position.cy;
    }
}

void WindowService::registerClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &WindowService::commonWindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = ::LoadIconW(instance_, MAKEINTRESOURCEW(107));
    windowClass.lpszClassName = className;
    if (!::RegisterClassExW(&windowClass)) {
        throw System::Exception::fromLastError("RegisterClassExW", "Window::WindowService::registerClass");
    }
    // Taken only after registration succeeded, so unregisterClass runs only for a class that
    // exists.
    registeredClass_.reset(instance_);
}

void WindowService::createWindowManager()
{
    // Made at the saved position and size, with the menu bar from getMenuBar.
    mainWindow_.reset(::CreateWindowExW(0, className, title_.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x_, y_, w_,
                                        h_, nullptr, getMenuBar(), instance_, nullptr));
    if (!mainWindow_.get()) {
        throw System::Exception::fromLastError("CreateWindowExW", "Window::WindowService::createWindowManager");
    }
    // Messages sent during CreateWindowExW run through commonWindowProc, whose failures are only
    // parked; this brings them out.
    rethrowPending();
    // Attached only now: until here attachedTo returns null, so creation messages such as
    // WM_CREATE went to defaultWindowProc, which registers the drop target.
    attachTo(mainWindow_.get());
    hwnd = mainWindow_.get();
    if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
        mouse->getCursors().attachWindow(mainWindow_.get());
    }
    renderTarget_.createRenderTarget(mainWindow_.get());
    clientRect_ = {0, 0, renderTarget_.getWidth(), renderTarget_.getHeight()};
    ::ShowWindow(mainWindow_.get(), zoom_ ? SW_SHOWMAXIMIZED : SW_SHOW);
    ::UpdateWindow(mainWindow_.get());
    // ShowWindow and UpdateWindow send the first size and paint messages directly, so their
    // failures come out here.
    rethrowPending();
}

void WindowService::rethrowPending()
{
    if (pendingException_) {
        std::rethrow_exception(std::exchange(pendingException_, nullptr));
    }
}

void WindowService::dispatch(MSG& message)
{
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    // Checked after every dispatch, so a failing handler ends the loop right after the message
    // that caused it.
    rethrowPending();
}

bool WindowService::drainInput()
{
    MSG message;
    // Empties the whole queue, not only the input the wake mask reported, and stops at WM_QUIT,
    // leaving anything behind it unread.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        rethrowPending();
        if (message.message == WM_QUIT) {
            return false;
        }
        dispatch(message);
    }
    rethrowPending();
    return true;
}

void WindowService::processMessage()
{
    constexpr const char* place = "Window::WindowService::processMessage";
    for (;;) {
        if (waitHandles_.empty()) {
            MSG message;
            // GetMessageW returns 0 for WM_QUIT, which ends the loop, and -1 on failure.
            const BOOL result = ::GetMessageW(&message, nullptr, 0, 0);
            rethrowPending();
            if (result == 0) {
                return;
            }
            if (result == -1) {
                throw System::Exception::fromLastError("GetMessageW", place);
            }
            dispatch(message);
            continue;
        }

        // Copies, so that a callback may add or remove handles, its own included.
        std::vector<HANDLE> handles;
        std::vector<std::function<void()>> callbacks;
        for (const auto& [handle, callback] : waitHandles_) {
            handles.push_back(handle);
            callbacks.push_back(callback);
        }
        const DWORD count = static_cast<DWORD>(handles.size());
        // FALSE means any single signalled handle ends the wait, as do queued messages that match
        // the wake mask.
        const DWORD result = ::MsgWaitForMultipleObjects(count, handles.data(), FALSE, INFINITE, wakeMask);
        if (result == WAIT_FAILED) {
            throw System::Exception::fromLastError("MsgWaitForMultipleObjects", place);
        }
        // A result below count names the signalled handle: with three handles, WAIT_OBJECT_0 + 1
        // runs the second callback. Exactly count means messages are waiting; any other value
        // (abandoned handles) starts a new wait without draining.
        if (result < WAIT_OBJECT_0 + count) {
            callbacks[result - WAIT_OBJECT_0]();
            // A callback that takes a whole period would keep its handle signalled and starve
            // the input: what queued meanwhile is served before the next wait.
        } else if (result != WAIT_OBJECT_0 + count) {
            continue;
        }
        // Reached after a callback and when messages woke the wait; false means WM_QUIT was
        // dispatched.
        if (!drainInput()) {
            return;
        }
    }
}

void WindowService::addWaitHandle(HANDLE handle, std::function<void()> callback)
{
    // One callback per handle: adding the same handle again replaces its callback.
    waitHandles_[handle] = std::move(callback);
}

void WindowService::removeWaitHandle(HANDLE handle)
{
    // Takes effect from the next wait; the current turn still holds its copy.
    waitHandles_.erase(handle);
}

void WindowService::setInputLock(bool enabled, InputFilter filter)
{
    // Replaces both values together, so a filter set earlier does not outlive a new call.
    inputLock() = {enabled, std::move(filter)};
}

LRESULT CALLBACK WindowService::commonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Windows with no hook yet, or after detachFrom, get only the default procedure; the lock,
        // the popup list and the mouse service see only hooked windows.
        WindowProcHook* hook = WindowProcHook::attachedTo(window);
        if (!hook) {
            return defaultWindowProc(window, message, wParam, lParam);
        }
        const InputLock& lock = inputLock();
        if (!lock.enabled) {
            // A true answer from the filter swallows the message, input or not; otherwise only the
            // messages listed by isLockedInput are swallowed and everything else goes on.
            if (lock.filter && lock.filter(window, message, wParam, lParam)) {
                return 0;
            }
            if (isLockedInput(message)) {
                return 0;
            }
        }
        // A press anywhere closes the popup list and reaches no object.
        if (ListBox::isShown()) {
            if (message == WM_LBUTTONDOWN) {
                ListBox::hide();
                return ::DefWindowProcW(window, message, wParam, lParam);
            }
            // While the list is open, right presses and context menus get only default handling
            // and reach no object.
            if (message == WM_RBUTTONDOWN || message == WM_CONTEXTMENU) {
                return ::DefWindowProcW(window, message, wParam, lParam);
            }
        }
        // The mouse service sees the message first when it exists; true means handled, and the
        // hook never sees it.
        if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
            if (mouse->procMessage(window, message, wParam, lParam)) {
                return 0;
            }
        }
        return hook->procWindow(window, message, wParam, lParam);
    } catch (...) {
        // The first failure is the one that ends the loop; later ones are its consequences.
        if (!pendingException_) {
            pendingException_ = std::current_exception();
        }
        // The failed message is answered with 0; the loop throws the parked exception once
        // dispatch returns.
        return 0;
    }
}

LRESULT WindowService::defaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handles windows without their own procedure, and the messages the main window's procedure
    // passes on.
    switch (message) {
    case WM_CREATE:
        DropTarget::registerWindow(window);
        return 0;
    case WM_DESTROY:
        DropTarget::revokeWindow(window);
        // The main window's own procedure ends the loop.
        return 0;
    case WM_MOUSEACTIVATE:
        if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
            POINT point;
            ::GetCursorPos(&point);
            ::ScreenToClient(window, &point);
            // Over the object that took the last left press, the window activates and the click is
            // discarded; any other case gets default handling.
            if (WindowMouse* object = mouse->hitTest(window, point.x, point.y)) {
                mouse->releaseGuard();
                if (object == mouse->getPress().getLastLeftPressed()) {
                    return MA_ACTIVATEANDEAT;
                }
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Windows using this procedure cannot be dragged smaller than 256 by 256 pixels.
        info->ptMinTrackSize = {256, 256};
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT WindowService::procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procMainWindow(window, message, wParam, lParam);
}

LRESULT WindowService::procMainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The new client width and height arrive packed in the low and high words of lParam.
        layoutClients(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        paintWindow();
        ::ValidateRect(window, nullptr);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Paints into the given device context through drawToDC, with the same painting code as
        // WM_PAINT.
        renderTarget_.drawToDC(reinterpret_cast<HDC>(wParam), [this] { paintWindow(); });
        return 0;
    case WM_CLOSE:
        // Without a close query the window closes; a query that answers false keeps it.
        if (!closeQuery_ || closeQuery_()) {
            ::DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        DropTarget::revokeWindow(window);
        // Nothing may be posted to or owned by a window that is going.
        Event::commandWindow().install(nullptr);
        System::Clipboard::ownerWindow().install(nullptr);
        ::PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Destroyed from its own procedure (WM_CLOSE): nothing left to own.
        mainWindow_.release();
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
        // Keeps the saved placement current with every move, resize and zoom change.
        keepPlacement(window, *reinterpret_cast<const WINDOWPOS*>(lParam), x_, y_, w_, h_, zoom_);
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        // The bar's menu loop starts in the default handling of these two.
        if ((wParam & 0xFFF0) == SC_MOUSEMENU || (wParam & 0xFFF0) == SC_KEYMENU) {
            readDisplayEvents();
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_ENTERMENULOOP:
        // No tip stays over an open menu of the bar.
        ToolTips::hide();
        return 0;
    case WM_INITMENUPOPUP:
        // The high word of lParam is set for the window (system) menu, which is not ours.
        if (HIWORD(lParam) == 0) {
            updateMenuState();
        }
        return 0;
    case WM_COMMAND:
        // From a menu of the bar: no control and notification 0.
        if (HIWORD(wParam) == 0 && lParam == 0) {
            runCommand(LOWORD(wParam));
            return 0;
        }
        return defaultWindowProc(window, message, wParam, lParam);
    case recreateMessage: {
        // The id travels as its registration number, so a panel gone meanwhile is skipped.
        for (const auto& [id, reference] : clientIds_) {
            if (reference.number == static_cast<int32_t>(wParam) && reference.client) {
                reference.client->recreateClient();
                break;
            }
        }
        return 0;
    }
    case Event::eventCommandMessage:
        // Event commands posted to this window are run here on the UI thread by the event service.
        eventService_->processEventCommandMessage(wParam, lParam);
        return 0;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

// Posted rather than run, so the rebuild happens after the current message returns; nothing is
// posted without a main window or for an unknown id.
void WindowService::requestRecreate(const wchar_t* windowId)
{
    const auto found = clientIds_.find(windowId);
    if (mainWindow_.get() && found != clientIds_.end()) {
        ::PostMessageW(mainWindow_.get(), recreateMessage, static_cast<WPARAM>(found->second.number), 0);
    }
}

// Without a main window the box is shown unowned and no section is opened.
int WindowService::runModalBox(const std::function<int(HWND owner)>& show)
{
    if (!mainWindow_.get()) {
        return show(nullptr);
    }
    // The section lives until show returns or throws, so it covers the whole modal box.
    const ModalWindowSection section;
    return show(mainWindow_.get());
}

} // namespace Window
