/*
 * Shows one folder in a report-style common list view that sits inside a Static host window it
 * creates, whose subclassed procedure gets the list's notifications, sizes the list to fill the
 * host and forwards context menu requests. show reads the folder into entries_, sortEntries orders
 * it and fill rebuilds every list item from entries_, so after each fill an item's index is its
 * entry's index. Double clicks and Enter open folders through openFolder, column clicks sort
 * again, and LVN_BEGINDRAG builds a shell data object from the selected items and runs DoDragDrop.
 * The constructor throws when either window cannot be created.
 */
#include "control/FileListView.h"

#include "system/ComInterface.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/UniqueHandle.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <exception>

namespace Control {

namespace {

using IdList = System::UniqueHandle<LPITEMIDLIST, &::ILFree>;

// Header captions, indexed by column like defaultWidths.
constexpr const wchar_t* columnCaptions[FileListView::columnCount] = {L"名前", L"サイズ", L"更新日時"};
// Starting column widths in pixels, set when the columns are inserted.
constexpr int defaultWidths[FileListView::columnCount] = {200, 80, 130};

// Ends the drag at the release of the left button, cancels it with Esc.
class DropSource final : public System::ComInterface<IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keyState) override
    {
        if (escape) {
            return DRAGDROP_S_CANCEL;
        }
        return (keyState & MK_LBUTTON) != 0 ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    // A private destructor keeps instances off the stack and out of a plain delete, so beginDrag
    // makes one with new and adopts it into a ComPtr.
    ~DropSource() override = default;
};

// Blank for folders; the size is clamped to INT64_MAX because StrFormatByteSizeW takes a signed
// LONGLONG.
std::wstring sizeText(const FileListView::Entry& entry)
{
    if (entry.folder) {
        return {};
    }
    wchar_t text[32] = {};
    ::StrFormatByteSizeW(static_cast<LONGLONG>(std::min<uint64_t>(entry.size, INT64_MAX)), text, 32);
    return text;
}

// Local-time year/month/day hour:minute, zero-padded; empty when either conversion fails.
std::wstring timeText(const FILETIME& time)
{
    FILETIME local{};
    SYSTEMTIME parts{};
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &parts)) {
        return {};
    }
    wchar_t text[32] = {};
    ::swprintf(text, 32, L"%04u/%02u/%02u %02u:%02u", parts.wYear, parts.wMonth, parts.wDay, parts.wHour,
               parts.wMinute);
    return text;
}

// The system image list's icon of a name, from its kind alone: the file is not opened.
int iconOf(const std::wstring& path, bool folder)
{
    SHFILEINFOW info{};
    const DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (::SHGetFileInfoW(path.c_str(), attributes, &info, sizeof(info),
                         SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) == 0) {
        // -1 when the shell gives no icon; fill stores it as the item's image as it is.
        return -1;
    }
    return info.iIcon;
}

// Gets the system image list of the requested size; with SHGFI_USEFILEATTRIBUTES the path need not
// exist, and with SHGFI_SYSICONINDEX the return value is the list's handle.
HIMAGELIST systemImageList(UINT size)
{
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                                                         SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | size));
}

} // namespace

FileListView::FileListView(HWND parent)
{
    constexpr const char* place = "Control::FileListView::FileListView";
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Registers the list view class before one is created.
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&classes);
    // The host is created without WS_VISIBLE and stays hidden until place gives it a non-empty
    // rectangle.
    host_.reset(::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SS_NOTIFY, 0, 0, 0,
                                  0, parent, nullptr, instance, nullptr));
    if (!host_) {
        throw System::Exception::fromLastError("CreateWindowExW", place);
    }
    // The list is the host's child, so its WM_NOTIFY messages go to the host's procedure.
    list_ = ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS,
                              0, 0, 0, 0, host_.get(), nullptr, instance, nullptr);
    if (list_ == nullptr) {
        throw System::Exception::fromLastError("CreateWindowExW", place);
    }
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // LVS_SHAREIMAGELISTS keeps the list from destroying these shared system image lists when it
    // is destroyed.
    ListView_SetImageList(list_, systemImageList(SHGFI_SMALLICON), LVSIL_SMALL);
    ListView_SetImageList(list_, systemImageList(SHGFI_LARGEICON), LVSIL_NORMAL);
    for (int column = 0; column < columnCount; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        // Only the size column is right-aligned.
        info.fmt = column == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        info.cx = defaultWidths[column];
        info.pszText = const_cast<wchar_t*>(columnCaptions[column]);
        ListView_InsertColumn(list_, column, &info);
    }
    // The host is subclassed last, once list_ exists for procHost to use.
    hostProc_.registerProc(host_.get(), [this](Window::Subclass&, HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) { return procHost(window, message, wParam, lParam); });
}

LRESULT FileListView::procHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Nothing may unwind through the list's and the system's frames.
    try {
        switch (message) {
        case WM_NOTIFY:
            return procNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_SIZE:
            ::MoveWindow(list_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_CONTEXTMENU:
            if (contextMenu) {
                POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                // A point of (-1, -1) comes from the keyboard, so the menu is placed at the host's
                // top-left corner in screen coordinates.
                if (point.x == -1 && point.y == -1) {
                    point = {0, 0};
                    ::ClientToScreen(window, &point);
                }
                contextMenu(point);
            }
            return 0;
        default:
            break;
        }
    } catch (const std::exception& error) {
        System::Log::warn("Control::FileListView::procHost", "%s", error.what());
        return 0;
    }
    // Messages not handled above go to the default procedure.
    return Window::Subclass::callDefault(window, message, wParam, lParam);
}

LRESULT FileListView::procNotify(const NMHDR& header)
{
    // Notifications from any other child are answered with 0.
    if (header.hwndFrom != list_) {
        return 0;
    }
    switch (header.code) {
    case NM_DBLCLK:
        // A double click on empty space gives item -1, which activate ignores.
        activate(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
        return 0;
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_RETURN) {
            // Enter opens the focused item, not the selection.
            activate(ListView_GetNextItem(list_, -1, LVNI_FOCUSED));
        }
        return 0;
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem;
        // Clicking the current sort column flips its direction; another column starts ascending.
        setSort(column, column == sortColumn_ ? !ascending_ : true);
        if (sortChanged) {
            sortChanged();
        }
        return 0;
    }
    case LVN_BEGINDRAG:
        beginDrag();
        return 0;
    default:
        return 0;
    }
}

bool FileListView::show(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    // A drive's root keeps its separator.
    const std::wstring pattern = folder + (folder.ends_with(L'\\') ? L"*" : L"\\*");
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // Returns before folder_ or entries_ are touched, so the previous listing stays.
        return false;
    }
    const System::UniqueHandle<HANDLE, &::FindClose> owner(search);
    folder_ = folder;
    entries_.clear();
    do {
        const std::wstring name = found.cFileName;
        // Dot entries and hidden items, files or folders, are skipped.
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
            continue;
        }
        Entry entry{name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow, found.ftLastWriteTime};
        // The filter gets the full path; folders never pass through it.
        if (entry.folder || !fileFilter || fileFilter(pathOf(entry))) {
            entries_.push_back(std::move(entry));
        }
    } while (::FindNextFileW(search, &found));
    sortEntries();
    fill();
    return true;
}

void FileListView::place(const RECT& rect)
{
    // A zero or inverted width or height hides the host; HWND_TOP raises it above its siblings.
    const bool shown = rect.right > rect.left && rect.bottom > rect.top;
    ::SetWindowPos(host_.get(), HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void FileListView::setSort(int column, bool ascending)
{
    sortColumn_ = std::clamp(column, 0, columnCount - 1);
    ascending_ = ascending;
    sortEntries();
    // fill deletes every item, so the selection is not kept across a sort.
    fill();
}

void FileListView::setViewMode(DWORD mode)
{
    ListView_SetView(list_, mode);
}

DWORD FileListView::getViewMode() const
{
    return ListView_GetView(list_);
}

// Through the header: the list answers column widths only while it shows details.
int FileListView::getColumnWidth(int column) const
{
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    // 0 when the header has no such column.
    return Header_GetItem(ListView_GetHeader(list_), column, &item) ? item.cxy : 0;
}

void FileListView::setColumnWidth(int column, int width)
{
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    Header_SetItem(ListView_GetHeader(list_), column, &item);
}

void FileListView::sortEntries()
{
    // Folders always come first; then size (column 1) or write time (column 2), with
    // StrCmpLogicalW on the names for column 0 and ties, so "file2" sorts before "file10".
    const auto compare = [this](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) {
            return a.folder;
        }
        int order = 0;
        switch (sortColumn_) {
        case 1:
            order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
            break;
        case 2:
            order = ::CompareFileTime(&a.modified, &b.modified);
            break;
        default:
            break;
        }
        if (order == 0) {
            order = ::StrCmpLogicalW(a.name.c_str(), b.name.c_str());
        }
        // Descending reverses only the order inside the groups; the stable sort keeps ties in read
        // order.
        return ascending_ ? order < 0 : order > 0;
    };
    std::stable_sort(entries_.begin(), entries_.end(), compare);
}

void FileListView::fill()
{
    ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list_);
    for (size_t index = 0; index < entries_.size(); ++index) {
        const Entry& entry = entries_[index];
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        // Items are inserted at their entries_ index, which activate and beginDrag use to find the
        // entry again.
        item.iItem = static_cast<int>(index);
        item.pszText = const_cast<wchar_t*>(entry.name.c_str());
        item.iImage = iconOf(pathOf(entry), entry.folder);
        const int row = ListView_InsertItem(list_, &item);
        std::wstring size = sizeText(entry);
        std::wstring time = timeText(entry.modified);
        // Size and time cells are set after the item exists, from strings that live only for this
        // pass of the loop.
        ListView_SetItemText(list_, row, 1, size.data());
        ListView_SetItemText(list_, row, 2, time.data());
    }
    ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_, nullptr, TRUE);
}

void FileListView::activate(int item)
{
    // Only folders open; files, -1 and an unset openFolder are ignored.
    if (item < 0 || static_cast<size_t>(item) >= entries_.size() || !entries_[item].folder || !openFolder) {
        return;
    }
    openFolder(pathOf(entries_[item]));
}

void FileListView::beginDrag()
{
    // Each selected row's full ID list is built from its path; if any one fails, no drag starts.
    std::vector<IdList> items;
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        if (static_cast<size_t>(row) < entries_.size()) {
            items.emplace_back(::ILCreateFromPathW(pathOf(entries_[row]).c_str()));
            if (!items.back()) {
                return;
            }
        }
    }
    // The folder's own ID list is the parent that the child IDs are relative to.
    const IdList parent(::ILCreateFromPathW(folder_.c_str()));
    if (items.empty() || !parent) {
        return;
    }
    std::vector<PCUITEMID_CHILD> children;
    for (const IdList& item : items) {
        // ILFindLastID points into each full ID list, so items must outlive the SHCreateDataObject
        // call below.
        children.push_back(::ILFindLastID(item.get()));
    }
    // The shell's own data object: it carries the files as the shell's view drags them.
    Microsoft::WRL::ComPtr<IDataObject> data;
    const HRESULT made = ::SHCreateDataObject(parent.get(), static_cast<UINT>(children.size()), children.data(),
                                              nullptr, IID_PPV_ARGS(&data));
    if (FAILED(made)) {
        System::Log::warn("Control::FileListView::beginDrag", "SHCreateDataObject() failed. 0x%08X",
                          static_cast<unsigned>(made));
        return;
    }
    Microsoft::WRL::ComPtr<IDropSource> source;
    source.Attach(new DropSource);
    DWORD effect = DROPEFFECT_NONE;
    ::DoDragDrop(data.Get(), source.Get(), DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
}

std::wstring FileListView::pathOf(const Entry& entry) const
{
    // Adds a separator only when the folder does not already end with one, e.g. "C:\" gives
    // "C:\a".
    if (!folder_.empty() && folder_.back() == L'\\') {
        return folder_ + entry.name;
    }
    return folder_ + L"\\" + entry.name;
}

} // namespace Control
