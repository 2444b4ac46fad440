#include "dialog/FileDialog.h"

#include "dialog/MessageBoxHook.h"
#include "system/FileName.h"

#include <windows.h>

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <array>

namespace Dialog {

bool showOpenFileDialog(std::wstring& path, const std::wstring& filter, HWND owner)
{
    std::array<wchar_t, MAX_PATH> buffer{};
    std::copy_n(path.begin(), std::min(path.size(), buffer.size() - 1), buffer.begin());
    const int filterIndex = System::FileName::findFilterIndex(filter.c_str(), path);
    const std::wstring extension =
        filterIndex > 0 ? System::FileName::getFilterExtension(filter.c_str(), filterIndex - 1) : std::wstring();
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
        record.Flags = OFN_ENABLESIZING | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
        if (::GetOpenFileNameW(&record)) {
            return 1;
        }
        // A name the dialog refuses would keep it from opening at all.
        if (::CommDlgExtendedError() == FNERR_INVALIDFILENAME && buffer[0] != L'\0') {
            buffer[0] = L'\0';
            return ::GetOpenFileNameW(&record) ? 1 : 0;
        }
        return 0;
    });
    if (!chosen) {
        return false;
    }
    path = buffer.data();
    return true;
}

} // namespace Dialog
