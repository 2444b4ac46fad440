#pragma once

#include "system/Config.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Translate {

using Dictionary = std::unordered_map<std::wstring, std::wstring>;

// Translations of the built-in Japanese texts from one language file ("%Language%\<name>.svl2").
// The dictionaries and the active flag change only on the UI thread.
class TranslateService {
public:
    // Binds its section to the setting service's main store.
    TranslateService();
    explicit TranslateService(System::IniFile& mainStore);
    TranslateService(const TranslateService&) = delete;
    TranslateService& operator=(const TranslateService&) = delete;

    // False until a language file has been loaded; callers test it before a look-up.
    static bool isActive() { return active; }

    // The translation, or the text itself (the same pointer); none for none.
    static const wchar_t* findText(const Dictionary& dictionary, const wchar_t* text);
    std::wstring translateMenuText(const std::wstring& text) const;

    // Resolves "*" and reloads the dictionaries; never throws.
    void loadLanguageFile();
    static void loadSection(Dictionary& dictionary, const System::IniFile::SectionRef& section);
    // "Default" (the empty setting) and then the names of the language files, listing order.
    static std::vector<std::wstring> getLanguageList();

    // Reloads and has the user interface translated again: the menus, the shortcut names, the
    // layout and the windows' texts register their refresh here when they are built.
    void updateLanguage();
    void addLanguageListener(const void* owner, std::function<void()> listener);
    void removeLanguageListeners(const void* owner);
    // Copies a language file the user dropped into %Language% and switches to it.
    void registerLanguageFile(const std::wstring& path);

    Dictionary effect;
    Dictionary message;
    Dictionary menu;
    Dictionary dialog;
    Dictionary name;

    // "*" = choose once, empty = the built-in texts, else a file name without extension.
    std::wstring language = L"*";

private:
    static bool active;

    System::Config::Section section_{"Translate"};
    System::Config::String languageParameter_{section_, "Language", &language};
    System::Config::Binding binding_;
    std::vector<std::pair<const void*, std::function<void()>>> listeners_;
};

// The text of the "Message" or "Dialog" section of the loaded language file, or the text itself
// while no language file is loaded; none for none. UI thread.
std::wstring translateMessageText(const wchar_t* text);
std::wstring translateDialogText(const wchar_t* text);

} // namespace Translate
