/*
 * Supplies the default behaviour of the edit hooks: each dialog logs a warning naming itself and
 * reports cancellation (false, or no path for the save dialog), while the default shell hands
 * errors to the event command and returns the process's command line from Windows.
 */
#include "edit/EditHooks.h"

#include "event/EventCommand.h"

#include <windows.h>

namespace Edit {

bool EditDialogs::showSceneDialog(const std::wstring&, SceneSettings&, bool)
{
    missing_.warn("scene dialog");
    return false;
}

bool EditDialogs::showInputStringDialog(const std::wstring&, std::wstring&)
{
    missing_.warn("name dialog");
    return false;
}

std::optional<std::wstring> EditDialogs::showSaveFileDialog(const std::wstring&)
{
    missing_.warn("save dialog");
    return std::nullopt;
}

bool EditDialogs::showFrameLengthDialog(const std::wstring&, int&)
{
    missing_.warn("frame-length dialog");
    return false;
}

bool EditDialogs::showInputNumberDialog(const std::wstring&, const std::wstring&, double&, double, double)
{
    missing_.warn("number dialog");
    return false;
}

bool EditDialogs::showAliasDialog(const std::wstring&, std::wstring&, std::wstring&, const std::vector<std::wstring>&)
{
    missing_.warn("alias dialog");
    return false;
}

void EditShell::postError(const std::wstring& text)
{
    Event::postErrorText(text);
}

std::wstring EditShell::getCommandLine()
{
    // GetCommandLineW returns the whole line as one string, program path included, not split into
    // arguments.
    return ::GetCommandLineW();
}

} // namespace Edit
