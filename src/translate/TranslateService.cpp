/*
 * Loads the language file chosen in the settings into five dictionaries and answers look-ups from
 * them, giving back the text itself while no file is loaded. The static active flag gates the
 * look-ups: it becomes true only after all five sections have loaded, and false on an empty
 * choice, a missing file or an exception. updateLanguage reloads and then runs the listeners that
 * owners registered; registerLanguageFile copies a file in and goes the same way.
 */
#include "translate/TranslateService.h"

#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <windows.h>

#include <algorithm>
#include <exception>

namespace Translate {

bool TranslateService::active = false;

namespace {

// In language files the two characters "\n" stand for a line break, in keys and values alike.
std::wstring replaceLineBreaks(std::wstring text)
{
    for (size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", at + 1)) {
        text.replace(at, 2, L"\n");
    }
    return text;
}

std::wstring translateIn(Dictionary TranslateService::*section, const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
    // The result is copied into a std::wstring at once, so no pointer into a dictionary outlives
    // the call.
    const TranslateService* service =
        TranslateService::isActive() ? System::Singleton<TranslateService>::find() : nullptr;
    return service != nullptr ? TranslateService::findText(service->*section, text) : text;
}

} // namespace

TranslateService::TranslateService()
    : TranslateService(System::Singleton<Setting::SettingService>::get().getMainStore())
{
}

TranslateService::TranslateService(System::IniFile& mainStore) : binding_(section_, mainStore)
{
    loadLanguageFile();
}

std::wstring translateMessageText(const wchar_t* text)
{
    return translateIn(&TranslateService::message, text);
}

std::wstring translateDialogText(const wchar_t* text)
{
    return translateIn(&TranslateService::dialog, text);
}

const wchar_t* TranslateService::findText(const Dictionary& dictionary, const wchar_t* text)
{
    if (!text) {
        return nullptr;
    }
    const auto found = dictionary.find(text);
    // The returned pointer into the dictionary stays valid only until that dictionary is next
    // cleared or changed, as loadSection does.
    return found == dictionary.end() ? text : found->second.c_str();
}

std::wstring TranslateService::translateMenuText(const std::wstring& text) const
{
    if (!active) {
        return text;
    }
    const auto found = menu.find(text);
    return found == menu.end() ? text : found->second;
}

void TranslateService::loadLanguageFile()
{
    // "*" is resolved at the first start only: the binding writes the result back.
    if (language == L"*") {
        language.clear();
        // With a Japanese UI language the choice stays empty and the built-in texts are shown;
        // otherwise list[1] is the first language file, list[0] being "Default", and with no file
        // the choice also stays empty.
        if (PRIMARYLANGID(::GetUserDefaultUILanguage()) != LANG_JAPANESE) {
            const std::vector<std::wstring> list = getLanguageList();
            if (list.size() >= 2) {
                language = list[1];
            }
        }
    }
    if (language.empty()) {
        active = false;
        return;
    }
    try {
        const std::wstring path = System::FileName::makeExpandedPath(L"%Language%\\" + language + L".svl2");
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            System::Log::warnW("Translate::TranslateService::loadLanguageFile", L"language file not found. file=%s",
                               path.c_str());
            active = false;
            return;
        }
        System::IniFile file;
        file.loadFile(path);
        // Sections are replaced one by one; if a later one throws, earlier dictionaries keep their
        // new contents while active stays false, so translateIn and translateMenuText ignore them.
        loadSection(effect, file.getSection("Effect"));
        loadSection(message, file.getSection("Message"));
        loadSection(menu, file.getSection("Menu"));
        loadSection(dialog, file.getSection("Dialog"));
        loadSection(name, file.getSection("Name"));
        active = true;
    } catch (const std::exception&) {
        active = false; // logged where it was raised; the built-in texts are shown
    }
}

void TranslateService::loadSection(Dictionary& dictionary, const System::IniFile::SectionRef& section)
{
    dictionary.clear();
    // Keys and values go through the same line-break replacement; two keys equal after it keep the
    // later value.
    dictionary.reserve(section.getValues().size());
    for (const System::IniFile::KeyTable::Entry& entry : section.getValues()) {
        const std::wstring key = replaceLineBreaks(System::utf8ToWide(entry.key));
        dictionary[key] = replaceLineBreaks(entry.value.toString(key.c_str()));
    }
}

std::vector<std::wstring> TranslateService::getLanguageList()
{
    std::vector<std::wstring> list{L"Default"};
    for (const System::File::FileInfo& info : System::File::getFileList(L"%Language%\\*.svl2")) {
        list.push_back(System::FileName::getTitle(info.name));
    }
    return list;
}

void TranslateService::updateLanguage()
{
    loadLanguageFile();
    // A listener may rebuild a window, which removes and adds listeners: run the ones present
    // now whose owner is still registered when its turn comes.
    const auto snapshot = listeners_;
    for (const auto& [owner, listener] : snapshot) {
        // Liveness is judged by owner only: an owner that re-registered during an earlier listener
        // counts as live, and the snapshot's copy of its function runs.
        const bool live = std::any_of(listeners_.begin(), listeners_.end(),
                                      [owner = owner](const auto& entry) { return entry.first == owner; });
        if (live) {
            listener();
        }
    }
}

void TranslateService::addLanguageListener(const void* owner, std::function<void()> listener)
{
    listeners_.emplace_back(owner, std::move(listener));
}

void TranslateService::removeLanguageListeners(const void* owner)
{
    std::erase_if(listeners_, [owner](const auto& entry) { return entry.first == owner; });
}

void TranslateService::registerLanguageFile(const std::wstring& path)
{
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the
    // file name.
    const std::wstring fileName = path.substr(path.find_last_of(L"\\/") + 1);
    const std::wstring destination = System::FileName::makeExpandedPath(L"%Language%\\" + fileName);
    // FALSE lets the copy overwrite a file of the same name; on failure it throws before the
    // choice changes.
    if (!::CopyFileW(path.c_str(), destination.c_str(), FALSE)) {
        throw System::Exception::fromLastError("CopyFile", "Translate::TranslateService::registerLanguageFile");
    }
    language = System::FileName::getTitle(destination);
    updateLanguage();
}

} // namespace Translate
