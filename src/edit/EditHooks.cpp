#include "edit/EditHooks.h"

#include "event/EventCommand.h"
#include "system/Log.h"

#include <windows.h>

#include <algorithm>

namespace Edit {

void EditDialogs::warnMissing(const char* dialog)
{
    if (std::find(warned_.begin(), warned_.end(), dialog) != warned_.end()) {
        return;
    }
    warned_.push_back(dialog);
    System::Log::warn("Edit::EditDialogs", "no %s installed: the command is cancelled", dialog);
}

bool EditDialogs::showSceneDialog(const std::wstring&, SceneSettings&, bool)
{
    warnMissing("scene dialog");
    return false;
}

bool EditDialogs::showInputStringDialog(const std::wstring&, std::wstring&)
{
    warnMissing("name dialog");
    return false;
}

std::optional<std::wstring> EditDialogs::showSaveFileDialog(const std::wstring&)
{
    warnMissing("save dialog");
    return std::nullopt;
}

bool EditDialogs::showFrameLengthDialog(const std::wstring&, int&)
{
    warnMissing("frame-length dialog");
    return false;
}

bool EditDialogs::showInputNumberDialog(const std::wstring&, const std::wstring&, double&, double, double)
{
    warnMissing("number dialog");
    return false;
}

bool EditDialogs::showAliasDialog(const std::wstring&, std::wstring&, std::wstring&, const std::vector<std::wstring>&)
{
    warnMissing("alias dialog");
    return false;
}

bool InputState::isKeyDown(int key)
{
    return ::GetKeyState(key) < 0;
}

void EditShell::postError(const std::wstring& text)
{
    Event::postErrorText(text);
}

std::wstring EditShell::getCommandLine()
{
    return ::GetCommandLineW();
}

} // namespace Edit
