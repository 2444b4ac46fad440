#pragma once

#include "menu/MenuBase.h"

#include <string>
#include <vector>

namespace Window {
class WindowService;
}

namespace Menu {

// "その他": the plug-in and script lists, the data folders in the file browser, the web site and
// the version box. Folders and the site open through the installed `ShellLauncher`.
class EtcMenu : public MenuBase {
public:
    using Row = std::vector<std::wstring>;

    explicit EtcMenu(Window::WindowService& window) : window_(window) {}
    void createMenu() override;

    // Rows [information, kind] of every loaded plug-in with an information text: readers,
    // writers, filters, script modules.
    static std::vector<Row> getPluginRows();
    static void showPluginInfo();
    static void showScriptInfo();
    // The folder of the path variable ("%Script%"), quoted for the browser's command line.
    static std::wstring getFolderParameter(const wchar_t* variable);

private:
    Window::WindowService& window_;
};

} // namespace Menu
