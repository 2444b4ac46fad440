/*
 * Keeps the explorer bookmarks as a process-wide list of name and path pairs, read from and
 * written to explorer.ini in the expanded %AppData% folder as indexed bookmark sections. A failed
 * load sets a flag that turns every later save into a no-op until a load succeeds, so an
 * unreadable file is not overwritten by the empty list. Adding, putting and removing call the
 * event service's bookmark listeners; sorting does not.
 */
#include "component/explorer/ExplorerComponent.h"

#include "dialog/ErrorDialog.h"
#include "dialog/InputDialogs.h"
#include "event/EventService.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <shlwapi.h>

#include <algorithm>

namespace Component {

namespace {

// A file that is there but could not be read must not be replaced by the empty list.
bool keepFileOnSave = false;

void notifyWindows()
{
    if (auto* events = System::Singleton<Event::EventService>::find()) {
        events->callListeners<Event::ListenerType::ExplorerBookmarks>();
    }
}

} // namespace

std::vector<ExplorerComponent::Bookmark>& ExplorerComponent::getBookmarks()
{
    // A function-local static gives one list shared by every caller, created on first use.
    static std::vector<Bookmark> bookmarks;
    return bookmarks;
}

std::wstring ExplorerComponent::getBookmarkFile()
{
    std::wstring path = L"%AppData%\\explorer.ini";
    System::FileName::expandVariable(path);
    return path;
}

void ExplorerComponent::loadBookmarks()
{
    constexpr const char* place = "Component::ExplorerComponent::loadBookmarks";
    auto& bookmarks = getBookmarks();
    bookmarks.clear();
    // The flag is reset on each load, so saving resumes once the file reads again.
    keepFileOnSave = false;
    System::IniFile file;
    try {
        file.loadFile(getBookmarkFile());
    } catch (const std::exception& error) {
        keepFileOnSave = true;
        System::Log::warn(place, "the bookmarks cannot be read; the file is kept as it is.\n%s", error.what());
        return;
    }
    // Indexes are read from 0 up to the first missing section, so entries after a gap are not
    // loaded.
    for (int index = 0;; ++index) {
        const System::IniFile::SectionRef section = file.getIndexedSection("bookmark", index);
        if (!section.exists()) {
            break;
        }
        try {
            std::wstring name = section.getValue("name").toString();
            std::wstring path = section.getValue("path").toString();
            bookmarks.push_back({std::move(name), std::move(path)});
        } catch (const std::exception& error) {
            System::Log::warn(place, "bookmark.%d is skipped.\n%s", index, error.what());
        }
    }
}

void ExplorerComponent::saveBookmarks()
{
    if (keepFileOnSave) {
        return;
    }
    try {
        System::IniFile::Save save(getBookmarkFile());
        int index = 0;
        for (const Bookmark& bookmark : getBookmarks()) {
            // Indexes are renumbered from 0 on each save, in list order.
            save.writeSection("bookmark." + std::to_string(index++));
            save.writeValue("name", bookmark.name);
            save.writeValue("path", bookmark.path);
        }
        save.commit();
    } catch (const std::exception& error) {
        // A failed save is only logged; the list in memory is unchanged.
        System::Log::warn("Component::ExplorerComponent::saveBookmarks", "%s", error.what());
    }
}

std::wstring ExplorerComponent::defaultBookmarkName(const std::wstring& folder)
{
    std::wstring expanded = folder;
    System::FileName::expandVariable(expanded);
    // The name is the last path component without its extension: "C:\Work\clips.old" gives
    // "clips", and a path ending in "\" gives an empty name.
    const size_t slash = expanded.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? expanded : expanded.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) {
        name.resize(dot);
    }
    return name;
}

void ExplorerComponent::addBookmark(const std::wstring& folder)
{
    std::wstring expanded = folder;
    System::FileName::expandVariable(expanded);
    // The existence check uses the expanded path, but the bookmark stores the folder as given, so
    // variables stay unexpanded.
    if (!::PathFileExistsW(expanded.c_str())) {
        Dialog::showError(L"このフォルダはブックマークに追加できません");
        return;
    }
    std::wstring name = defaultBookmarkName(folder);
    // Cancelling the dialog adds nothing; otherwise name holds the edited text.
    if (!Dialog::InputStringDialog(L"ブックマークの追加").show(name)) {
        return;
    }
    putBookmark({name, folder});
}

void ExplorerComponent::putBookmark(Bookmark bookmark)
{
    auto& bookmarks = getBookmarks();
    // Names are unique: a bookmark with the same name is removed first, so the new one replaces it
    // at the end of the list.
    std::erase_if(bookmarks, [&bookmark](const Bookmark& each) { return each.name == bookmark.name; });
    bookmarks.push_back(std::move(bookmark));
    notifyWindows();
}

void ExplorerComponent::removeBookmarks(const std::function<bool(const Bookmark&)>& predicate)
{
    std::erase_if(getBookmarks(), predicate);
    notifyWindows();
}

void ExplorerComponent::sortBookmarks()
{
    // stable_sort keeps bookmarks whose names compare equal in their previous order; no listeners
    // are called here.
    std::stable_sort(getBookmarks().begin(), getBookmarks().end(),
                     [](const Bookmark& a, const Bookmark& b) { return System::compareLogical(a.name, b.name) < 0; });
}

} // namespace Component
