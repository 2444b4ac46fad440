/*
 * Keeps one subclassed Win32 list box popup, owned by the main window, whose entries each carry an
 * action. All state lives in the function-local ListState, so every static member works on the
 * same list. An opener calls initialize, adds entries and calls show. listProc then turns Return,
 * clicks, pointer moves and wheel turns into selection changes, choose and hide, and losing the
 * focus hides the list. hide empties both the control and the action table, which is keyed by the
 * control's entry index.
 */
#include "window/ListBox.h"

#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/SystemFonts.h"
#include "window/WindowHandle.h"
#include "window/WindowService.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <unordered_map>

namespace Window {

namespace {

struct ListState {
    WindowHandle window;
    HWND owner = nullptr;
    // The window that opened the list, which gets the keyboard back when the list closes.
    HWND opener = nullptr;
    // The list box class's own procedure, where every message listProc does not take ends up.
    WNDPROC keptProc = nullptr;
    bool shown = false;
    // Compared by isOwnedBy only, never dereferenced.
    const void* ownerTag = nullptr;
    // -1 opens the list with nothing selected.
    int selectIndex = -1;
    std::unordered_map<int, ListBox::Action> actions;
};

ListState& state()
{
    static ListState list;
    return list;
}

LRESULT callKept(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcW(state().keptProc, window, message, wParam, lParam);
}

LRESULT CALLBACK listProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            // Escape hides the list and still passes the key on.
            ListBox::hide();
        } else if (wParam == VK_RETURN) {
            // The keyboard's way to take the entry the arrow keys selected.
            ListBox::choose();
            ListBox::hide();
            return 0;
        }
        return callKept(window, message, wParam, lParam);
    case WM_MOUSEMOVE: {
        // LBItemFromPt wants screen coordinates; the selection follows the pointer without
        // scrolling the list.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(window, &point);
        const int index = ::LBItemFromPt(window, point, FALSE);
        if (index >= 0) {
            ::SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
        return callKept(window, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
        // Runs the action of the entry under the pointer, which the pointer's moves selected.
        ListBox::choose();
        // With Ctrl held the list stays open and handles the click itself.
        if (wParam & MK_CONTROL) {
            return callKept(window, message, wParam, lParam);
        }
        ListBox::hide();
        return 0;
    case WM_KILLFOCUS:
        ListBox::hide();
        return 0;
    case WM_MOUSEWHEEL: {
        const int top = static_cast<int>(::SendMessageW(window, LB_GETTOPINDEX, 0, 0));
        // Each wheel notch scrolls two entries, whatever the size of the delta; the top index
        // stops at 0.
        const int step = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 2 : -2;
        ::SendMessageW(window, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(top + step, 0)), 0);
        return 0;
    }
    default:
        return callKept(window, message, wParam, lParam);
    }
}

} // namespace

void ListBox::initialize()
{
    ListState& list = state();
    const HWND owner = WindowService::findMainWindow();
    // A new main window (tests build several) took the old list with it.
    if (!list.window.get() || !::IsWindow(list.window.get()) || list.owner != owner) {
        // Resetting the record clears every field, the kept procedure and the actions included.
        list = {};
        // Without LBS_SORT, LB_ADDSTRING appends, so an entry's index is its place in the order of
        // adding.
        WindowHandle created(::CreateWindowExW(0, L"ListBox", nullptr, WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0, 0, 0,
                                               owner, nullptr, ::GetModuleHandleW(nullptr), nullptr));
        if (!created) {
            throw System::Exception::fromLastError("CreateWindowExW", "Window::ListBox::initialize");
        }
        const HWND window = created.get();
        list.window = std::move(created);
        list.owner = owner;
        // Subclassing returns the list box's own procedure, which callKept uses afterwards.
        list.keptProc =
            reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&listProc)));
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(getSystemFont()), FALSE);
    }
    hide();
    // Entries an opener added without showing the list must not reach the next opener.
    ::SendMessageW(list.window.get(), LB_RESETCONTENT, 0, 0);
    list.actions.clear();
    list.selectIndex = -1;
}

int ListBox::addEntry(const std::wstring& text, Action action, bool selected)
{
    ListState& list = state();
    if (!list.window.get()) {
        return -1;
    }
    const auto index =
        static_cast<int>(::SendMessageW(list.window.get(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // LB_ERR or LB_ERRSPACE pass through; the -1 above means initialize has not run.
    if (index < 0) {
        return index;
    }
    list.actions[index] = std::move(action);
    if (selected) {
        // With several selected entries, the last one added wins.
        list.selectIndex = index;
    }
    return index;
}

void ListBox::show(HWND owner, int x, int y, int width, int offsetY, const void* ownerTag)
{
    ListState& list = state();
    // A second show while the list is open is ignored, keeping the first opener and tag.
    if (list.shown || !list.window.get()) {
        return;
    }
    list.shown = true;
    list.ownerTag = ownerTag;
    list.opener = owner;

    POINT point{x, y};
    ::ClientToScreen(owner, &point);
    const auto count = static_cast<int>(::SendMessageW(list.window.get(), LB_GETCOUNT, 0, 0));
    const auto itemHeight = static_cast<int>(::SendMessageW(list.window.get(), LB_GETITEMHEIGHT, 0, 0));
    RECT mainRect{};
    ::GetClientRect(list.owner, &mainRect);
    // A quarter of the main window's client height, at least 256, cut to the entries' total, plus
    // 4. An 800-pixel client gives 256, and 10 entries of 16 pixels cut that to 160, so 164.
    const int height =
        std::min(std::max(static_cast<int>(mainRect.bottom - mainRect.top) / 4, 256), itemHeight * count) + 4;
    const int screenBottom = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // When the list would pass the bottom of the virtual screen, it opens above the point, without
    // offsetY.
    const int top = point.y + height + offsetY > screenBottom ? point.y - height : point.y + offsetY;

    ::SetWindowPos(list.window.get(), nullptr, point.x, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(list.window.get(), LB_SETCURSEL, static_cast<WPARAM>(list.selectIndex), 0);
    ::SendMessageW(list.window.get(), LB_SETTOPINDEX, static_cast<WPARAM>(std::max(list.selectIndex, 0)), 0);
    ::ShowWindow(list.window.get(), SW_SHOWNORMAL);
    ::UpdateWindow(list.window.get());
    ::SetFocus(list.window.get());
}

void ListBox::hide()
{
    ListState& list = state();
    if (!list.shown) {
        return;
    }
    // shown is cleared first: hiding the focused list sends it WM_KILLFOCUS, whose call to hide
    // then returns at once.
    list.shown = false;
    if (::IsWindow(list.window.get())) {
        // The focus is read before hiding, which moves it; only a list that had the focus gives it
        // back to the opener.
        const bool focused = ::GetFocus() == list.window.get();
        ::ShowWindow(list.window.get(), SW_HIDE);
        if (focused && ::IsWindow(list.opener)) {
            ::SetFocus(list.opener);
        }
        ::SendMessageW(list.window.get(), LB_RESETCONTENT, 0, 0);
    }
    list.actions.clear();
    list.selectIndex = 0;
}

void ListBox::choose()
{
    ListState& list = state();
    if (!list.shown) {
        return;
    }
    const auto index = static_cast<int>(::SendMessageW(list.window.get(), LB_GETCURSEL, 0, 0));
    const auto found = list.actions.find(index);
    // No selection gives -1; an entry without an action does nothing.
    if (index < 0 || found == list.actions.end() || !found->second) {
        return;
    }
    // The action may hide the list, which empties the table it lives in.
    const Action action = found->second;
    action();
}

void ListBox::moveSelection(int count)
{
    ListState& list = state();
    if (!list.shown) {
        return;
    }
    const auto entries = static_cast<int>(::SendMessageW(list.window.get(), LB_GETCOUNT, 0, 0));
    if (entries <= 0) {
        return;
    }
    const auto current = static_cast<int>(::SendMessageW(list.window.get(), LB_GETCURSEL, 0, 0));
    // With nothing selected, any move lands on the first entry; otherwise 5 entries with entry 3
    // selected and a count of 4 give entry 4.
    const int next = current < 0 ? 0 : std::clamp(current + count, 0, entries - 1);
    ::SendMessageW(list.window.get(), LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    // The list stays open after the action runs.
    choose();
}

bool ListBox::isShown()
{
    return state().shown;
}

bool ListBox::isOwnedBy(const void* ownerTag)
{
    return state().shown && state().ownerTag == ownerTag;
}

HWND ListBox::getWindow()
{
    return state().window.get();
}

} // namespace Window
