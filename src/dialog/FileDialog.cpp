#include "dialog/FileDialog.h"

#include "dialog/DialogHost.h"
#include "dialog/ErrorDialog.h"
#include "dialog/MessageBoxHook.h"
#include "system/FileName.h"

#include <windows.h>

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <functional>

namespace Dialog {

namespace {

constexpr DWORD commonFlags = OFN_ENABLESIZING | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

using FileBuffer = std::array<wchar_t, MAX_PATH>;

void fillBuffer(FileBuffer& buffer, const std::wstring& path)
{
    buffer.fill(L'\0');
    std::copy_n(path.begin(), std::min(path.size(), buffer.size() - 1), buffer.begin());
}

// Runs the dialog once more with an empty name when the system refused the initial one: such a
// name would keep the dialog from opening at all.
bool runWithRetry(OPENFILENAMEW& record, FileBuffer& buffer, BOOL(WINAPI* run)(OPENFILENAMEW*))
{
    if (run(&record)) {
        return true;
    }
    if (::CommDlgExtendedError() == FNERR_INVALIDFILENAME && buffer[0] != L'\0') {
        buffer[0] = L'\0';
        return run(&record) != FALSE;
    }
    return false;
}

// Runs one of the system dialogs on the path: the name buffer, the filter entry that lists the
// path's extension and (when asked for) its default extension; `complete` adds what the kind
// of dialog needs. The path changes only when a file was chosen.
bool runFileDialog(std::wstring& path, const std::wstring& filter, bool defaultExtension, HWND owner,
                   const std::function<void(OPENFILENAMEW& record)>& complete, BOOL(WINAPI* run)(OPENFILENAMEW*))
{
    FileBuffer buffer;
    fillBuffer(buffer, path);
    const int filterIndex = System::FileName::findFilterIndex(filter.c_str(), path);
    // With no entry for the path (a file never saved has none) the dialog shows the first entry,
    // and a name typed without an extension gets that entry's.
    const std::wstring extension =
        defaultExtension ? System::FileName::getFilterExtension(filter.c_str(), filterIndex > 0 ? filterIndex - 1 : 0)
                         : std::wstring();
    const int chosen = runModal([&](HWND mainWindow) {
        OPENFILENAMEW record{};
        record.lStructSize = sizeof(record);
        record.hwndOwner = owner != nullptr ? owner : mainWindow;
        record.hInstance = ::GetModuleHandleW(nullptr);
        record.lpstrFilter = filter.c_str();
        record.nFilterIndex = static_cast<DWORD>(filterIndex);
        record.lpstrFile = buffer.data();
        record.nMaxFile = static_cast<DWORD>(buffer.size());
        record.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
        record.Flags = commonFlags;
        complete(record);
        return runWithRetry(record, buffer, run) ? 1 : 0;
    });
    if (!chosen) {
        return false;
    }
    path = buffer.data();
    return true;
}

} // namespace

bool showOpenFileDialog(std::wstring& path, const std::wstring& filter, HWND owner)
{
    return runFileDialog(
        path, filter, true, owner, [](OPENFILENAMEW&) {}, ::GetOpenFileNameW);
}

bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const wchar_t* title, FileDialogTemplate* panel,
                        bool defaultExtension, DWORD extraFlags)
{
    const std::wstring shownTitle = title != nullptr ? translateDialogText(title) : std::wstring();
    const auto complete = [&](OPENFILENAMEW& record) {
        record.lpstrTitle = title != nullptr ? shownTitle.c_str() : nullptr;
        record.Flags |= extraFlags;
        if (panel != nullptr) {
            record.Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
            record.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(&saveFileDialogHookProc);
            record.lCustData = reinterpret_cast<LPARAM>(panel);
            record.lpTemplateName = MAKEINTRESOURCEW(panel->getTemplateId());
        }
    };
    return runFileDialog(path, filter, defaultExtension, nullptr, complete, ::GetSaveFileNameW);
}

INT_PTR CALLBACK saveFileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        auto* panel = reinterpret_cast<FileDialogTemplate*>(record->lCustData);
        panel->attachTo(dialog);
        panel->panel_ = dialog;
        panel->fileDialog_ = ::GetParent(dialog);
        panel->okButton_ = ::GetDlgItem(panel->fileDialog_, IDOK);
        panel->okButtonFont_ = reinterpret_cast<HFONT>(::SendMessageW(panel->okButton_, WM_GETFONT, 0, 0));
        try {
            panel->onInitDialog();
        } catch (const std::exception& error) {
            showException(error);
        }
        return TRUE;
    }
    Window::WindowProcHook* panel = Window::WindowProcHook::attachedTo(dialog);
    if (panel == nullptr) {
        return 0;
    }
    return panel->procWindow(dialog, message, wParam, lParam);
}

LRESULT FileDialogTemplate::procWindow(HWND, UINT message, WPARAM wParam, LPARAM)
{
    // Nothing may unwind through the system dialog's frames.
    try {
        switch (message) {
        case WM_DESTROY:
            onDestroyDialog();
            break;
        case WM_SIZE:
            onSizeDialog();
            break;
        case WM_COMMAND:
            onCommandDialog(LOWORD(wParam));
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        showException(error);
    }
    return 0;
}

} // namespace Dialog
