#include "window/DropTarget.h"

#include "system/Log.h"

#include <shellapi.h>

#include <exception>

namespace Window {

namespace {

// Nothing may leave an OLE call: a failure is logged and answered as an error.
template <typename Body> HRESULT guarded(const char* place, Body&& body)
{
    try {
        body();
        return S_OK;
    } catch (const std::exception& error) {
        System::Log::error(place, "%s", error.what());
    } catch (...) {
        System::Log::error(place, "unknown exception.");
    }
    return E_UNEXPECTED;
}

// A modal section disables the framework windows. Windows keeps a drag away from a window that
// takes no input (disabled, or inside a disabled parent); Wine's drag loop brings it all the same,
// and a drop taken behind a modal box is lost to what the box does next.
bool takesNoInput(HWND window)
{
    const HWND desktop = ::GetDesktopWindow();
    for (HWND shown = window; shown != nullptr && shown != desktop; shown = ::GetAncestor(shown, GA_PARENT)) {
        if (!::IsWindowEnabled(shown)) {
            return true;
        }
    }
    return false;
}

} // namespace

void DropTarget::registerWindow(HWND window)
{
    auto* target = new DropTarget(window);
    const HRESULT result = ::RegisterDragDrop(window, target);
    target->Release();
    if (FAILED(result)) {
        System::Log::warn("Window::DropTarget::registerWindow", "RegisterDragDrop() failed. HRESULT: 0x%08X",
                          static_cast<unsigned>(result));
    }
}

void DropTarget::revokeWindow(HWND window)
{
    // Fails harmlessly for a window that never got a target.
    ::RevokeDragDrop(window);
}

bool DropTarget::readFileList(IDataObject* data, std::vector<std::wstring>& files)
{
    files.clear();
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (!data || data->QueryGetData(&format) != S_OK) {
        return false;
    }
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) {
        return false;
    }
    struct Medium {
        STGMEDIUM& medium;
        ~Medium() { ::ReleaseStgMedium(&medium); }
    } release{medium};
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        return false;
    }
    auto* drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal));
    if (!drop) {
        return false;
    }
    struct Lock {
        HGLOBAL memory;
        ~Lock() { ::GlobalUnlock(memory); }
    } unlock{medium.hGlobal};
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    files.resize(count);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) {
            continue;
        }
        files[i].resize(length + 1);
        ::DragQueryFileW(drop, i, files[i].data(), length + 1);
        files[i].resize(length);
    }
    return true;
}

void DropTarget::sendDragOver(POINTL point, DWORD* effect)
{
    if (takesNoInput(window_)) {
        if (effect) {
            *effect = DROPEFFECT_NONE;
        }
        return;
    }
    dropInfo_.point = {point.x, point.y};
    dropInfo_.accepted = false;
    ::SendMessageW(window_, dragOverMessage, 0, reinterpret_cast<LPARAM>(&dropInfo_));
    if (effect) {
        *effect = dropInfo_.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
}

HRESULT STDMETHODCALLTYPE DropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    return guarded("Window::DropTarget::DragEnter", [&] {
        // Without a file list the drag is refused here; the window hears nothing of it.
        if (!readFileList(data, dropInfo_.files)) {
            if (effect) {
                *effect = DROPEFFECT_NONE;
            }
            return;
        }
        sendDragOver(point, effect);
    });
}

HRESULT STDMETHODCALLTYPE DropTarget::DragOver(DWORD, POINTL point, DWORD* effect)
{
    return guarded("Window::DropTarget::DragOver", [&] { sendDragOver(point, effect); });
}

HRESULT STDMETHODCALLTYPE DropTarget::DragLeave()
{
    return guarded("Window::DropTarget::DragLeave", [&] { endDrag(); });
}

HRESULT STDMETHODCALLTYPE DropTarget::Drop(IDataObject*, DWORD, POINTL point, DWORD* effect)
{
    return guarded("Window::DropTarget::Drop", [&] {
        dropInfo_.point = {point.x, point.y};
        dropInfo_.accepted = false;
        // Refused behind a modal box, the drop still ends a hover begun before the box came up.
        if (!takesNoInput(window_)) {
            ::SendMessageW(window_, dropMessage, 0, reinterpret_cast<LPARAM>(&dropInfo_));
        }
        // The source learns what happened: a move answered back would let it delete its files.
        if (effect) {
            *effect = dropInfo_.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        }
        endDrag();
    });
}

void DropTarget::endDrag()
{
    dropInfo_.files.clear();
    ::SendMessageW(window_, dragEndMessage, 0, 0);
}

} // namespace Window
