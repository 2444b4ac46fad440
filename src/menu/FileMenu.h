#pragma once

#include "menu/MenuBase.h"

#include <string>
#include <vector>

namespace Window {
class WindowService;
}

namespace Menu {

// "ファイル": new, open, recent and backup projects, save, save as, the output plug-ins, exit.
class FileMenu : public MenuBase {
public:
    explicit FileMenu(Window::WindowService& window) : window_(window) {}
    void createMenu() override;

    // Asks to discard a modified project, then for a file, then opens it as the project.
    static void openProject();
    // A backup opens without becoming the project's path, so a save never writes into the backup
    // folder, whose rotation deletes files.
    static void openBackup(const std::wstring& path);

private:
    Window::WindowService& window_;
    // The output submenu's texts while it is filled.
    std::vector<std::wstring> outputNames_;
};

} // namespace Menu
