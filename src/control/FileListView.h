#pragma once

#include "window/Subclass.h"
#include "window/WindowHandle.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Control {

// The explorer's own folder list where the shell's folder view cannot work: a common list view
// of one folder's subfolders and the files the owner accepts, with the system's icons, sorted by
// a column click (folders first), entered by a double click or Enter, and dragged out as a file
// list (CF_HDROP) the way the shell drags files. It lives in a host window of its own, a child of
// the panel's window, which hears the list's notifications. UI thread only.
class FileListView {
public:
    struct Entry {
        std::wstring name;
        bool folder = false;
        uint64_t size = 0;
        FILETIME modified{};
    };
    // The columns: name, size, date modified.
    static constexpr int columnCount = 3;

    explicit FileListView(HWND parent);
    FileListView(const FileListView&) = delete;
    FileListView& operator=(const FileListView&) = delete;

    // Lists the folder; false (the list kept) when it cannot be read.
    bool show(const std::wstring& folder);
    // An empty rectangle hides the list.
    void place(const RECT& rect);
    // column: 0 to 2; the list is sorted again.
    void setSort(int column, bool ascending);
    int getSortColumn() const { return sortColumn_; }
    bool isAscending() const { return ascending_; }
    // LV_VIEW_ICON, LV_VIEW_DETAILS, LV_VIEW_SMALLICON or LV_VIEW_LIST.
    void setViewMode(DWORD mode);
    DWORD getViewMode() const;
    int getColumnWidth(int column) const;
    void setColumnWidth(int column, int width);

    const std::wstring& getFolder() const { return folder_; }
    // In the order shown.
    const std::vector<Entry>& getEntries() const { return entries_; }
    // The host window: the list's parent, a child of the panel's window.
    HWND getWindow() const { return host_.get(); }
    HWND getListWindow() const { return list_; }

    // Which files are listed (folders always are); every file when not set.
    std::function<bool(const std::wstring& path)> fileFilter;
    // A folder entered by a double click or Enter, with its full path.
    std::function<void(const std::wstring& folder)> openFolder;
    // A right click or the menu key over the list, at the screen point.
    std::function<void(POINT point)> contextMenu;
    // After the user sorted by a column click.
    std::function<void()> sortChanged;

private:
    LRESULT procHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT procNotify(const NMHDR& header);
    void sortEntries();
    void fill();
    void activate(int item);
    void beginDrag();
    std::wstring pathOf(const Entry& entry) const;

    Window::WindowHandle host_;
    HWND list_ = nullptr;
    Window::Subclass hostProc_;
    std::wstring folder_;
    std::vector<Entry> entries_;
    int sortColumn_ = 0;
    bool ascending_ = true;
};

} // namespace Control
