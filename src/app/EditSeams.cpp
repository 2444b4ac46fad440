/*
 * Implements the edit service's three hooks: the main window's footer and repaint, the timeline's
 * pointer position, and the plug-in trust store; installEditSeams gives the edit service a new
 * instance of each. The window service and timeline are looked up at each call, so a call made
 * while one is missing does nothing or answers nothing.
 */
#include "app/EditSeams.h"

#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "edit/EditService.h"
#include "plugin/filter/ProjectTrust.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <windows.h>

namespace App {

void MainWindowShell::setProgressText(const std::wstring& text)
{
    if (auto* windows = System::Singleton<Window::WindowService>::find()) {
        windows->setProgressText(text.c_str(), nullptr, 0.0f);
    }
}

void MainWindowShell::repaintWindows()
{
    // Null before the main window exists; otherwise the window and all its children are
    // invalidated and repainted at once.
    if (const HWND main = Window::WindowService::findMainWindow()) {
        ::RedrawWindow(main, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

// Paste lands at the pointer when it is over the timeline's rows.
std::optional<std::pair<int, int>> WindowInputState::getPointerPosition()
{
    auto* timeline = System::Singleton<Component::EditComponent>::find();
    return timeline ? timeline->objectArea->getPointerPosition() : std::nullopt;
}

bool StoredCodeTrust::acceptProjectCode(const std::wstring& path, bool carriesCode)
{
    return Plugin::ProjectTrust::accept(path, carriesCode);
}

void StoredCodeTrust::projectSaved(const std::wstring& path)
{
    Plugin::ProjectTrust::remember(path);
}

void installEditSeams(Edit::EditService& edit)
{
    edit.getHooks().setShell(std::make_unique<MainWindowShell>());
    edit.getHooks().setInputState(std::make_unique<WindowInputState>());
    edit.getHooks().setCodeTrust(std::make_unique<StoredCodeTrust>());
}

} // namespace App
