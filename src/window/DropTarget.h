#pragma once

#include "system/ComInterface.h"

#include <oleidl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace Window {

// What a file drag carries to the object under the mouse.
struct DropInfo {
    // Full paths in the order of the data object.
    std::vector<std::wstring> files;
    // Screen coordinates.
    POINT point{};
    // Set by the receiver that takes the files.
    bool accepted = false;
};

// The OLE drop target of one framework window: turns the drag calls into messages to the window,
// which the mouse service routes to the object under the mouse. OLE holds the only reference from
// WM_CREATE to WM_DESTROY. UI thread (OLE calls it there in the single-threaded apartment).
class DropTarget final : public System::ComInterface<IDropTarget> {
public:
    using DropInfo = Window::DropInfo;

    // lParam points at the DropInfo; sent, so the receiver sets `accepted` before the call returns.
    static constexpr UINT dragOverMessage = WM_USER + 1;
    static constexpr UINT dropMessage = WM_USER + 2;
    // The drag left the window or ended.
    static constexpr UINT dragEndMessage = WM_USER + 3;
    // Posted by the receiver of an accepted drop: the dropped files reach the object under the
    // drop once Drop has returned and the source's drag loop has ended.
    static constexpr UINT takeDropMessage = WM_USER + 4;

    explicit DropTarget(HWND window) : window_(window) {}

    // A window that cannot take drops (no OLE on the thread) still works otherwise: the failure is
    // logged.
    static void registerWindow(HWND window);
    static void revokeWindow(HWND window);

    // The CF_HDROP file list of the data object, or nothing when it has none.
    static bool readFileList(IDataObject* data, std::vector<std::wstring>& files);

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

private:
    ~DropTarget() override = default;

    // Sends the drag-over message and answers the effect; a window that takes no input (a modal
    // section is up) hears nothing and refuses the drag.
    void sendDragOver(POINTL point, DWORD* effect);
    // Forgets the files and tells the window the drag left or ended.
    void endDrag();

    HWND window_;
    DropInfo dropInfo_;
};

} // namespace Window
