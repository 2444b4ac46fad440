// The explorer control with our own folder list in place of the shell's view.
#include "control/ExplorerControl.h"

#include "system/Log.h"
#include "system/Text.h"

#include <knownfolders.h>
#include <propsys.h>
#include <shlobj.h>

#include <array>
#include <exception>
#include <optional>

namespace Control {

namespace {

// Index i here is column i of the drawn list: name, size, date modified. Sort and width settings
// map through this order.
constexpr std::array<PROPERTYKEY, FileListControl::columnCount> listColumns = {
    ExplorerControl::itemNameDisplay, ExplorerControl::itemSize, ExplorerControl::dateModified};

// An empty string on failure instead of throwing, so a bad key just fails to match.
std::wstring keyText(const PROPERTYKEY& key)
{
    wchar_t text[100] = {};
    return SUCCEEDED(::PSStringFromPropertyKey(key, text, 100)) ? std::wstring(text) : std::wstring();
}

// Empty when the Desktop's path cannot be found; listFolder then rejects it.
std::wstring desktopFolder()
{
    PWSTR path = nullptr;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) {
        return {};
    }
    std::wstring text = path;
    ::CoTaskMemFree(path);
    return text;
}

// The full path of a folder without its last "\" (a drive's root keeps it), or nothing when the
// text names no folder.
std::optional<std::wstring> folderOf(const std::wstring& path)
{
    // An embedded null would cut the path short once c_str is handed to the API, so such text is
    // refused.
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        return std::nullopt;
    }
    // The first call, with no buffer, returns the size needed including the null. The second
    // returns the characters written without it, so anything other than 0 < written < length means
    // the path did not fit.
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return std::nullopt;
    }
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return std::nullopt;
    }
    full.resize(written);
    // Strips trailing backslashes but stops at three characters, so "C:\dir\" becomes "C:\dir"
    // while "C:\" stays.
    while (full.size() > 3 && full.back() == L'\\') {
        full.pop_back();
    }
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::nullopt;
    }
    return full;
}

// At most five digits, so a stored width parses to 0..99999 and never overflows.
std::optional<int> widthOf(const std::wstring& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return std::nullopt;
    }
    return std::stoi(text);
}

} // namespace

// The list stands in for the browser: initialized_ is set with no explorer_, and navigate,
// browseRelative and the destructor branch on fileList_. Opening a folder from the list goes back
// through navigate, so it records history.
void ExplorerControl::startFileList()
{
    fileList_ = std::make_unique<FileListControl>(*this);
    fileList_->fileFilter = fileFilter;
    fileList_->openFolder = [this](const std::wstring& folder) { navigate(folder); };
    fileList_->contextMenu = [this] {
        if (contextMenuCallback) {
            contextMenuCallback();
        }
    };
    fileList_->sortChanged = [this] { storeListSetting(); };
    initialized_ = true;
    applyListSetting();
}

// folderPath and the callback change only after the list has shown the folder.
bool ExplorerControl::listFolder(const std::wstring& path)
{
    const std::optional<std::wstring> folder = folderOf(path);
    if (!folder || !fileList_->show(*folder)) {
        return false;
    }
    folderPath = *folder;
    if (navigateCallback) {
        navigateCallback(*this);
    }
    return true;
}

bool ExplorerControl::navigateList(const std::wstring& path)
{
    const std::wstring before = fileList_->getFolder();
    // Stores the current sort and widths first, so they carry over to the next folder.
    storeListSetting();
    if (!listFolder(path) && !listFolder(desktopFolder())) {
        return false;
    }
    // History grows only when the folder actually changed and there was one before. A new visit
    // clears the forward list, like a browser.
    if (!before.empty() && before != folderPath) {
        backHistory_.push_back(before);
        forwardHistory_.clear();
    }
    return true;
}

// Back and forward take the last entry of one history. Only after the target lists successfully is
// it popped and the current folder pushed onto the other history. Parent goes up one level:
// "C:\a\b" becomes "C:\a", and a root of three characters or fewer goes nowhere.
bool ExplorerControl::browseList(UINT flags)
{
    const std::wstring current = fileList_->getFolder();
    std::vector<std::wstring>* from = nullptr;
    std::vector<std::wstring>* to = nullptr;
    std::wstring target;
    if (flags == SBSP_NAVIGATEBACK || flags == SBSP_NAVIGATEFORWARD) {
        from = flags == SBSP_NAVIGATEBACK ? &backHistory_ : &forwardHistory_;
        to = flags == SBSP_NAVIGATEBACK ? &forwardHistory_ : &backHistory_;
        if (from->empty()) {
            return false;
        }
        target = from->back();
    } else if (flags == SBSP_PARENT) {
        const size_t cut = current.find_last_of(L'\\');
        if (current.size() <= 3 || cut == std::wstring::npos) {
            return false;
        }
        // "C:\folder" goes up to "C:\", not "C:".
        target = current.substr(0, cut == 2 ? 3 : cut);
    } else {
        return false;
    }
    storeListSetting();
    if (!listFolder(target)) {
        return false;
    }
    if (from != nullptr) {
        from->pop_back();
        to->push_back(current);
    } else {
        backHistory_.push_back(current);
        forwardHistory_.clear();
    }
    return true;
}

void ExplorerControl::applyListSetting()
{
    // With no stored or no matching sort column, the list sorts by name (column 0). A negative
    // direction means descending.
    int column = 0;
    for (int index = 0; index < FileListControl::columnCount; ++index) {
        if (!sortColumn.empty() && sortColumn == keyText(listColumns[static_cast<size_t>(index)])) {
            column = index;
        }
    }
    fileList_->setSort(column, sortDirection >= 0);
    // Stored widths count only for exactly our columns.
    const std::vector<std::wstring> keys = System::splitWideString(columnList, L',');
    const std::vector<std::wstring> widths = System::splitWideString(columnWidth, L',');
    // All or nothing: the count, both lists, every key in order and every width must match our
    // three columns before any width is applied.
    if (columnNum != FileListControl::columnCount || keys.size() != listColumns.size() ||
        widths.size() != listColumns.size()) {
        return;
    }
    std::array<int, FileListControl::columnCount> parsed{};
    for (size_t index = 0; index < listColumns.size(); ++index) {
        const std::optional<int> width = widthOf(widths[index]);
        if (keys[index] != keyText(listColumns[index]) || !width) {
            return;
        }
        parsed[index] = *width;
    }
    for (size_t index = 0; index < listColumns.size(); ++index) {
        fileList_->setColumnWidth(static_cast<int>(index), parsed[index]);
    }
}

// The list shows details only: the stored view mode and icon size stay for the shell's view.
void ExplorerControl::storeListSetting()
{
    // Name ascending is stored as an empty sort column, the same as the shell view's unsorted
    // state.
    const bool named = fileList_->getSortColumn() == 0 && fileList_->isAscending();
    sortColumn = named ? std::wstring() : keyText(listColumns[static_cast<size_t>(fileList_->getSortColumn())]);
    sortDirection = fileList_->isAscending() ? 1 : -1;
    std::wstring keys;
    std::wstring widths;
    for (size_t index = 0; index < listColumns.size(); ++index) {
        keys += (index == 0 ? L"" : L",") + keyText(listColumns[index]);
        widths += (index == 0 ? L"" : L",") + std::to_wstring(fileList_->getColumnWidth(static_cast<int>(index)));
    }
    columnNum = FileListControl::columnCount;
    columnList = keys;
    columnWidth = widths;
}

} // namespace Control
