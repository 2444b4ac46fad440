#pragma once

#include "system/Seam.h"

#include <windows.h>

#include <functional>
#include <string_view>

// Every message box of the program goes through here, so that tests can answer boxes without
// a modal loop, and so that boxes are owned by the main window while it exists.
namespace Dialog {

struct MessageBoxRequest {
    HWND owner;
    std::wstring_view text;
    std::wstring_view caption;
    UINT type;
};

// Shows the box and returns the answer (IDOK, IDCANCEL, ...), as MessageBoxW does.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
// The default is MessageBoxW. Replaced only while no box can be open.
System::Seam<MessageBoxHook>& messageBoxHook();
int showMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type);

// Runs `show` with an owner and returns its answer; installed by tests. The default runs boxes
// through the window service while its main window exists (the main window as owner, the
// framework windows disabled meanwhile), else directly with no owner.
using ModalBoxRunner = std::function<int(const std::function<int(HWND owner)>& show)>;
System::Seam<ModalBoxRunner>& modalBoxRunner();

// Runs `show` through the runner. Dialogs open their own modal loop inside it.
int runModal(const std::function<int(HWND owner)>& show);

// A box of the UI thread: owned by the main window through the runner, or task-modal without
// an owner when there is no main window (early start-up, late shutdown).
int showModalBox(std::wstring_view text, std::wstring_view caption, UINT type);

} // namespace Dialog
