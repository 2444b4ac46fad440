// Another program's file drag, for the tests of drops from outside: a window at a screen point
// that starts the system's drag loop with the shell's data object of the named files when it is
// pressed. Its caption tells the test where the drag is: "ready", "dragging", then
// "dropped <result> <effect>" (hexadecimal). The window stays until it is closed. With
// --drop-at it drags the files to that screen point itself, by input of its own, for a look at a
// drop in the running program.
//   file_drag_source.exe [--drop-at <x> <y>] <x> <y> <file>...
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t className[] = L"SorvelTestFileDragSource";

void looked(bool dragging);

class DropSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == IID_IUnknown || id == IID_IDropSource) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        looked(true);
        if (escape) {
            return DRAGDROP_S_CANCEL;
        }
        return (keys & MK_LBUTTON) != 0 ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ULONG references_ = 1;
};

// The data object a file manager hands out for the files; null when one cannot be had.
IDataObject* shellData(const std::vector<std::wstring>& files)
{
    std::vector<PIDLIST_ABSOLUTE> items;
    std::vector<PCUITEMID_CHILD> children;
    IShellFolder* parent = nullptr;
    for (const std::wstring& file : files) {
        PIDLIST_ABSOLUTE item = nullptr;
        if (FAILED(::SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr))) {
            break;
        }
        items.push_back(item);
        if (parent != nullptr) {
            parent->Release();
            parent = nullptr;
        }
        PCUITEMID_CHILD child = nullptr;
        if (FAILED(::SHBindToParent(item, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child))) {
            break;
        }
        children.push_back(child);
    }
    IDataObject* data = nullptr;
    if (parent != nullptr && children.size() == files.size()) {
        parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject, nullptr,
                              reinterpret_cast<void**>(&data));
    }
    if (parent != nullptr) {
        parent->Release();
    }
    for (PIDLIST_ABSOLUTE item : items) {
        ::ILFree(item);
    }
    return data;
}

std::vector<std::wstring> files;

// What the drag loop saw last, for --drop-at: its moves wait until the loop asked where the
// pointer is after each, so that none is lost.
struct LoopSight {
    std::mutex mutex;
    std::condition_variable changed;
    bool dragging = false;
    POINT pointer{};
} sight;

void looked(bool dragging)
{
    POINT pointer{};
    ::GetCursorPos(&pointer);
    const std::lock_guard lock(sight.mutex);
    sight.dragging = dragging;
    sight.pointer = pointer;
    sight.changed.notify_all();
}

// Waits until the loop saw the drag (and the pointer at the point, when given); a few seconds at
// most, as a look at the program must not hang on a loop that went.
void awaitSight(const POINT* at)
{
    std::unique_lock lock(sight.mutex);
    sight.changed.wait_for(lock, std::chrono::seconds(5), [at] {
        return sight.dragging &&
               (at == nullptr || (std::abs(sight.pointer.x - at->x) <= 1 && std::abs(sight.pointer.y - at->y) <= 1));
    });
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: {
        IDataObject* data = shellData(files);
        if (data == nullptr) {
            ::SetWindowTextW(window, L"no data");
            return 0;
        }
        ::SetWindowTextW(window, L"dragging");
        DropSource source;
        DWORD effect = DROPEFFECT_NONE;
        const HRESULT result =
            ::DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
        data->Release();
        looked(false);
        wchar_t caption[64];
        std::swprintf(caption, 64, L"dropped %08lX %lX", static_cast<unsigned long>(result),
                      static_cast<unsigned long>(effect));
        ::SetWindowTextW(window, caption);
        return 0;
    }
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void sendMouse(POINT point, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x * 65536 + 32768) / ::GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((point.y * 65536 + 32768) / ::GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    ::SendInput(1, &input, sizeof(input));
}

// Presses on the window, waits for the drag loop, moves to the point as the loop follows and
// lets go there.
void dropAt(POINT from, POINT to)
{
    sendMouse(from, 0);
    sendMouse(from, MOUSEEVENTF_LEFTDOWN);
    awaitSight(nullptr);
    for (int step = 1; step <= 8; ++step) {
        const POINT point{from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8};
        sendMouse(point, 0);
        awaitSight(&point);
    }
    sendMouse(to, MOUSEEVENTF_LEFTUP);
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    int first = 1;
    bool dropping = false;
    POINT target{};
    if (arguments != nullptr && count > 3 && std::wcscmp(arguments[1], L"--drop-at") == 0) {
        dropping = true;
        target = {static_cast<LONG>(std::wcstol(arguments[2], nullptr, 10)),
                  static_cast<LONG>(std::wcstol(arguments[3], nullptr, 10))};
        first = 4;
    }
    if (arguments == nullptr || count < first + 3) {
        std::fprintf(stderr, "usage: file_drag_source [--drop-at <x> <y>] <x> <y> <file>...\n");
        return 2;
    }
    const int x = static_cast<int>(std::wcstol(arguments[first], nullptr, 10));
    const int y = static_cast<int>(std::wcstol(arguments[first + 1], nullptr, 10));
    files.assign(arguments + first + 2, arguments + count);
    ::LocalFree(arguments);
    if (FAILED(::OleInitialize(nullptr))) {
        return 3;
    }
    WNDCLASSW type{};
    type.lpfnWndProc = windowProc;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    type.lpszClassName = className;
    ::RegisterClassW(&type);
    const HWND window = ::CreateWindowExW(WS_EX_TOPMOST, className, L"ready", WS_POPUP | WS_BORDER | WS_VISIBLE, x, y,
                                          120, 90, nullptr, nullptr, type.hInstance, nullptr);
    if (window == nullptr) {
        return 4;
    }
    if (dropping) {
        std::thread([x, y, target] { dropAt({x + 60, y + 45}, target); }).detach();
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::OleUninitialize();
    return 0;
}
