#pragma once

#include <windows.h>

#include <string>

namespace Dialog {

// The system's open dialog, owned by the main window while the framework windows are disabled,
// or by the given dialog when one of our dialogs opens it (so that dialog waits for it and gets
// the focus back).
// The filter (pairs of zero-terminated parts ended by an empty one) preselects the entry that
// lists the path's extension; the working directory never changes; a name the system rejects
// opens the dialog with an empty name. True when a file was chosen: the path then holds it,
// otherwise it is unchanged. UI thread only.
bool showOpenFileDialog(std::wstring& path, const std::wstring& filter, HWND owner = nullptr);

} // namespace Dialog
