#pragma once

#include "system/Seam.h"

#include <memory>
#include <string>

namespace Menu {

// Hands a file, folder or address to the shell (ShellExecuteW, no owner window, shown normally).
// The default is the real shell; tests install a recorder, so that no browser starts. UI thread.
class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    virtual void execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters);

    // Null restores the default.
    static System::Seam<std::unique_ptr<ShellLauncher>>& seam();
    static ShellLauncher& get();
};

} // namespace Menu
