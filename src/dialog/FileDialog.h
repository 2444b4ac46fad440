#pragma once

#include "window/WindowProcHook.h"

#include <windows.h>

#include <string>

namespace Dialog {

// The extension panel that an output plug-in adds below the save dialog's name field: a child
// dialog template of the executable and the panel's messages. The object outlives the dialog;
// only the window fields change while it is open. UI thread only.
class FileDialogTemplate : public Window::WindowProcHook {
public:
    explicit FileDialogTemplate(int templateId) : templateId_(templateId) {}
    virtual ~FileDialogTemplate() = default;
    FileDialogTemplate(const FileDialogTemplate&) = delete;
    FileDialogTemplate& operator=(const FileDialogTemplate&) = delete;

    virtual void onInitDialog() {}
    virtual void onSizeDialog() {}
    virtual void onDestroyDialog() {}
    virtual void onCommandDialog(int controlId) { (void)controlId; }

    int getTemplateId() const { return templateId_; }
    // Valid while the save dialog is open.
    HWND getPanel() const { return panel_; }
    HWND getFileDialog() const { return fileDialog_; }
    HWND getOkButton() const { return okButton_; }
    HFONT getOkButtonFont() const { return okButtonFont_; }

private:
    friend INT_PTR CALLBACK saveFileDialogHookProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT procWindow(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) override;

    int templateId_;
    HWND panel_ = nullptr;
    HWND fileDialog_ = nullptr;
    HWND okButton_ = nullptr;
    HFONT okButtonFont_ = nullptr;
};

// The system's open dialog, owned by the main window while the framework windows are disabled,
// or by the given dialog when one of our dialogs opens it (so that dialog waits for it and gets
// the focus back).
// The filter (pairs of zero-terminated parts ended by an empty one) preselects the entry that
// lists the path's extension; the working directory never changes; a name the system rejects
// opens the dialog with an empty name. True when a file was chosen: the path then holds it,
// otherwise it is unchanged. UI thread only.
bool showOpenFileDialog(std::wstring& path, const std::wstring& filter, HWND owner = nullptr);

// The system's save dialog, otherwise as the open dialog. The title is translated; with a panel
// the dialog carries the panel's template and sends it the panel's messages; defaultExtension
// appends the extension of the preselected filter entry (the first when none lists the path's)
// to a name typed without one; extraFlags adds OFN_ flags (OFN_OVERWRITEPROMPT).
bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const wchar_t* title, FileDialogTemplate* panel,
                        bool defaultExtension, DWORD extraFlags);

// The hook of a save dialog with a panel.
INT_PTR CALLBACK saveFileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Dialog
