#pragma once

#include "control/ScrollBarControl.h"
#include "window/WindowControlRenderTarget.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Control {

// The explorer's own folder list where the shell's folder view cannot work: one folder's
// subfolders and the files the owner accepts, drawn on the panel like every other control (a
// system child window over the window's Direct2D target is neither shown nor moved reliably under
// Wine). A header whose column click sorts (folders first), rows with an icon, name, size and date,
// a scroll bar and the wheel; a double click or Enter opens a folder, and a file is dragged out as
// the shell drags files (a data object with CF_HDROP). Fills its parent control. UI thread only.
class FileListControl : public Window::WindowControlRenderTarget {
public:
    struct Entry {
        std::wstring name;
        bool folder = false;
        uint64_t size = 0;
        FILETIME modified{};
    };
    // The columns: name, size, date modified.
    static constexpr int columnCount = 3;

    explicit FileListControl(Window::WindowControl& parent);

    void procPaint() override;
    void procMove() override;
    void procLeftButtonDown(int x, int y) override;
    void procLeftButtonUp(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procContextMenu(int x, int y) override;
    bool procKeyDown(int key) override;

    // Lists the folder from its first row; false (the list kept) when it cannot be read.
    bool show(const std::wstring& folder);
    // column: 0 to 2; the list is sorted again.
    void setSort(int column, bool ascending);
    int getSortColumn() const { return sortColumn_; }
    bool isAscending() const { return ascending_; }
    int getColumnWidth(int column) const;
    // Widths below the least one take the least.
    void setColumnWidth(int column, int width);

    const std::wstring& getFolder() const { return folder_; }
    // In the order shown.
    const std::vector<Entry>& getEntries() const { return entries_; }
    int getSelected() const { return selected_; }
    int getFirstRow() const { return firstRow_; }
    int getRowHeight() const { return rowHeight_; }
    // The row's rectangle in the window's client coordinates (empty when scrolled out of view).
    Window::Rect rowRect(int row) const;
    // The row at a point of the control, -1 on the header or below the last row.
    int rowAt(int x, int y) const;
    // Scrolls so that the row shows.
    void scrollToRow(int row);
    // While the system's drag loop carries a file out.
    bool isDraggingOut() const { return draggingOut_; }

    // Which files are listed (folders always are); every file when not set.
    std::function<bool(const std::wstring& path)> fileFilter;
    // A folder opened by a double click or Enter, with its full path.
    std::function<void(const std::wstring& folder)> openFolder;
    // A right click over the list.
    std::function<void()> contextMenu;
    // After the user sorted by a header click.
    std::function<void()> sortChanged;

    ScrollBarControl scrollBar;

private:
    std::wstring pathOf(const Entry& entry) const;
    void sortEntries();
    int visibleRows() const;
    void updateScroll();
    void select(int row);
    void activate(int row);
    // The column edges from the control's left.
    std::array<int, columnCount + 1> columnEdges() const;
    int columnAt(int x) const;
    void dragOut(int row);
    void repaint();

    std::wstring folder_;
    std::vector<Entry> entries_;
    int sortColumn_ = 0;
    bool ascending_ = true;
    std::array<int, columnCount> widths_;
    int rowHeight_;
    int headerHeight_;
    int firstRow_ = 0;
    int selected_ = -1;
    // The row a press fell on, while it may still become a drag.
    int pressedRow_ = -1;
    bool dragged_ = false;
    bool draggingOut_ = false;
};

} // namespace Control
