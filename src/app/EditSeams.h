#pragma once

#include "edit/EditHooks.h"

namespace Edit {
class EditService;
}

namespace App {

// The main window around the document: errors as event commands, the footer's progress text,
// the repaint that ends a load, and the process's command line.
class MainWindowShell : public Edit::EditShell {
public:
    void setProgressText(const std::wstring& text) override;
    void repaintWindows() override;
};

// The pointer over the timeline, asked of whichever timeline lives when the edit service calls.
class WindowInputState : public Edit::InputState {
public:
    std::optional<std::pair<int, int>> getPointerPosition() override;
};

// Project code trusted through the plug-in layer's trust store.
class StoredCodeTrust : public Edit::CodeTrust {
public:
    bool acceptProjectCode(const std::wstring& path, bool carriesCode) override;
    void projectSaved(const std::wstring& path) override;
};

// Start-up: the main window, the input state and the code trust for the edit service. The
// dialogs come from Dialog::installEditDialogs and the media probe from installMediaInputHooks;
// the setting windows and the player install themselves when they are built.
void installEditSeams(Edit::EditService& edit);

} // namespace App
