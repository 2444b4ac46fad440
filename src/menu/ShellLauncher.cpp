#include "menu/ShellLauncher.h"

#include <windows.h>

#include <shellapi.h>

namespace Menu {

namespace {

std::unique_ptr<ShellLauncher>& installed()
{
    static std::unique_ptr<ShellLauncher> launcher = std::make_unique<ShellLauncher>();
    return launcher;
}

} // namespace

void ShellLauncher::execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters)
{
    ::ShellExecuteW(nullptr, verb.c_str(), file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                    SW_SHOWNORMAL);
}

std::unique_ptr<ShellLauncher> ShellLauncher::install(std::unique_ptr<ShellLauncher> launcher)
{
    std::unique_ptr<ShellLauncher> previous = std::move(installed());
    installed() = launcher ? std::move(launcher) : std::make_unique<ShellLauncher>();
    return previous;
}

ShellLauncher& ShellLauncher::get()
{
    return *installed();
}

} // namespace Menu
