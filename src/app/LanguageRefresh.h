#pragma once

namespace App {

// After a change of language, once the menus are rebuilt: the main window is laid out again and
// an edit scope closes with every refresh, so that every window shows its texts anew. Held by
// start-up after the menu bar, whose listener must run first. UI thread.
class LanguageRefresh {
public:
    LanguageRefresh();
    ~LanguageRefresh();
    LanguageRefresh(const LanguageRefresh&) = delete;
    LanguageRefresh& operator=(const LanguageRefresh&) = delete;
};

} // namespace App
