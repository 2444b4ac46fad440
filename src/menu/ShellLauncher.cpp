/*
 * Launches through a replaceable object held in a UI-thread seam; the default instance calls
 * ShellExecuteW directly.
 */
#include "menu/ShellLauncher.h"

#include <windows.h>

#include <shellapi.h>

namespace Menu {

// An empty parameter string is passed as null, so the shell gets no argument list.
void ShellLauncher::execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters)
{
    ::ShellExecuteW(nullptr, verb.c_str(), file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                    SW_SHOWNORMAL);
}

System::Seam<std::unique_ptr<ShellLauncher>>& ShellLauncher::seam()
{
    // The function-local static is built on first use, with the real launcher as its default.
    static System::Seam<std::unique_ptr<ShellLauncher>> seam(System::SeamThread::Ui, std::make_unique<ShellLauncher>());
    return seam;
}

ShellLauncher& ShellLauncher::get()
{
    return *seam().get();
}

} // namespace Menu
