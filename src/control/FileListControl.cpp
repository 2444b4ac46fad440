/*
 * Lists one folder's entries as rows drawn on the control's own render target, with a sortable
 * header, a scroll bar, mouse and keyboard handling, and dragging a file out to other programs.
 * show reads the folder, sortEntries orders it and the view state is reset. Every later change
 * (sort, selection, wheel, scroll bar) edits firstRow_ or selected_, then updateScroll clamps
 * firstRow_ and repaint redraws. columnEdges alone decides column positions, and painting, hit
 * tests and header clicks all use it. A press on a row arms pressedRow_, and moving past the
 * system's drag threshold hands the mouse to the system and runs DoDragDrop with a file-list data
 * object, with draggingOut_ set while it runs.
 */
#include "control/FileListControl.h"

#include "control/ButtonControl.h"
#include "control/ControlFonts.h"
#include "control/FileDropData.h"
#include "media/VectorIcon.h"
#include "resource/TextFormat.h"
#include "setting/Metric.h"
#include "system/ComInterface.h"
#include "system/UniqueHandle.h"
#include "window/WindowMouseService.h"

#include <ole2.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Control {

namespace {

// Header captions, indexed by column like widths_ and the cells built in procPaint.
constexpr const wchar_t* fileListCaptions[FileListControl::columnCount] = {L"名前", L"サイズ", L"更新日時"};
// Starting widths copied into widths_; the name column's entry only bounds how narrow it may get,
// see columnEdges.
constexpr std::array<int, FileListControl::columnCount> fileListWidths = {160, 70, 120};
// Floor applied by setColumnWidth, e.g. a requested width of 5 is stored as 16.
constexpr int fileListLeastWidth = 16;
// Upper bound on the name column's least width when the control is narrow: the name keeps at least
// min(widths_[0], this).
constexpr int fileListShortName = 110;
// Rows moved per wheel event; only the sign of the delta is used, not its size.
constexpr int fileListWheelRows = 3;
// Pixels added to the measured text height for a row, and the inset of header and cell text from a
// column's edges.
constexpr int fileListPadding = 4;

// Ends the drag at the release of the left button, cancels it with Esc.
class FileListDropSource final : public System::ComInterface<IDropSource> {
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
    // A private destructor keeps instances off the stack and out of a plain delete, so they are
    // made with new and adopted by a ComPtr, as dragOut does.
    ~FileListDropSource() override = default;
};

// The shared control text format, used both to measure the row height and to draw every caption
// and cell.
Resource::TextFormat& fileListFont()
{
    return ControlFonts::get()[Resource::TextFormatList::Control];
}

// Blank for folders, so procPaint skips their size cell; the size is clamped to INT64_MAX because
// StrFormatByteSizeW takes a signed LONGLONG.
std::wstring fileSizeText(const FileListControl::Entry& entry)
{
    if (entry.folder) {
        return {};
    }
    wchar_t text[32] = {};
    ::StrFormatByteSizeW(static_cast<LONGLONG>(std::min<uint64_t>(entry.size, INT64_MAX)), text, 32);
    return text;
}

// Converts the stored UTC write time to local time and formats it as zero-padded year/month/day
// hour:minute; an empty result when either conversion fails makes procPaint skip the cell.
std::wstring fileTimeText(const FILETIME& time)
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

} // namespace

FileListControl::FileListControl(Window::WindowControl& parent)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0),
      scrollBar(*this, -Setting::Metric::ScrollBarSize, 0, Setting::Metric::ScrollBarSize, 0), widths_(fileListWidths)
{
    acceptsWheel = true;
    acceptsContextMenu = true;
    // The row height is the larger of the list item metric and the sample text's measured height
    // plus padding, so a larger font makes taller rows; the header uses the same height.
    rowHeight_ = std::max(Setting::Metric::ListItemHeight,
                          measureText(fileListFont().createResource(), L"Mg").height + fileListPadding);
    headerHeight_ = rowHeight_;
    // The scroll bar starts below the header, beside the rows only.
    scrollBar.layoutY = headerHeight_;
    // Dragging the scroll bar sets firstRow_ directly; updateScroll clamps it back into range
    // before the repaint.
    scrollBar.scrollCallback = [this](ScrollBarControl&, int position) {
        firstRow_ = position;
        updateScroll();
        repaint();
    };
}

bool FileListControl::show(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    // A drive's root keeps its separator.
    const std::wstring pattern = folder + (folder.ends_with(L'\\') ? L"*" : L"\\*");
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // Returns before folder_ or entries_ are touched, so the previous listing, scroll and
        // selection stay.
        return false;
    }
    // Closes the search handle on every way out of the loop below.
    const System::UniqueHandle<HANDLE, &::FindClose> owner(search);
    folder_ = folder;
    entries_.clear();
    do {
        const std::wstring name = found.cFileName;
        // Dot entries are skipped, and hidden items are skipped whether they are files or folders.
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
            continue;
        }
        // The 64-bit size joins the high and low halves, e.g. high 1 and low 0 give 4294967296.
        Entry entry{name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow, found.ftLastWriteTime};
        // The filter gets the full path; folders never pass through it.
        if (entry.folder || !fileFilter || fileFilter(pathOf(entry))) {
            entries_.push_back(std::move(entry));
        }
    } while (::FindNextFileW(search, &found));
    sortEntries();
    // Row indexes from the old listing mean nothing now, so scroll position, selection and any
    // armed press are reset.
    firstRow_ = 0;
    selected_ = -1;
    pressedRow_ = -1;
    updateScroll();
    repaint();
    return true;
}

void FileListControl::setSort(int column, bool ascending)
{
    sortColumn_ = std::clamp(column, 0, columnCount - 1);
    ascending_ = ascending;
    // The selected entry is remembered by name so that it stays selected at its new index after
    // sorting.
    const std::wstring selectedName = selected_ >= 0 ? entries_[static_cast<size_t>(selected_)].name : L"";
    sortEntries();
    selected_ = -1;
    // With no earlier selection the name is empty and the loop does not run, so nothing is
    // selected; the view is not scrolled to the selection.
    for (size_t row = 0; row < entries_.size() && !selectedName.empty(); ++row) {
        if (entries_[row].name == selectedName) {
            selected_ = static_cast<int>(row);
        }
    }
    repaint();
}

int FileListControl::getColumnWidth(int column) const
{
    return column >= 0 && column < columnCount ? widths_[static_cast<size_t>(column)] : 0;
}

void FileListControl::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < columnCount) {
        widths_[static_cast<size_t>(column)] = std::max(width, fileListLeastWidth);
        repaint();
    }
}

// Folders always come before files, in either direction; within each group the chosen column
// decides.
void FileListControl::sortEntries()
{
    const auto compare = [this](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) {
            return a.folder;
        }
        int order = 0;
        // Column 1 compares sizes and column 2 write times; column 0, and any tie, falls back to
        // StrCmpLogicalW, which compares digit runs as numbers, so "file2" sorts before "file10".
        if (sortColumn_ == 1) {
            order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
        } else if (sortColumn_ == 2) {
            order = ::CompareFileTime(&a.modified, &b.modified);
        }
        if (order == 0) {
            order = ::StrCmpLogicalW(a.name.c_str(), b.name.c_str());
        }
        // Descending only reverses the order inside the groups; equal entries keep their read
        // order because the sort is stable.
        return ascending_ ? order < 0 : order > 0;
    };
    std::stable_sort(entries_.begin(), entries_.end(), compare);
}

// Adds a separator only when the folder does not already end with one, so "C:\" gives "C:\a" and
// "C:\dir" gives "C:\dir\a".
std::wstring FileListControl::pathOf(const Entry& entry) const
{
    if (!folder_.empty() && folder_.back() == L'\\') {
        return folder_ + entry.name;
    }
    return folder_ + L"\\" + entry.name;
}

int FileListControl::visibleRows() const
{
    // Counts whole rows below the header, at least 1 even when the control is shorter than the
    // header; e.g. height 100, header 20 and row 20 give 4.
    return std::max((rect.height - headerHeight_) / rowHeight_, 1);
}

void FileListControl::updateScroll()
{
    const int rows = static_cast<int>(entries_.size());
    // Keeps the last page full: with 10 rows and 4 visible, firstRow_ stays within 0 to 6; with no
    // rows it becomes 0.
    firstRow_ = std::clamp(firstRow_, 0, std::max(rows - visibleRows(), 0));
    scrollBar.minimum = 0;
    // The scroll range covers every row index, and the position passed is the first and last
    // visible row.
    scrollBar.maximum = std::max(rows - 1, 0);
    scrollBar.setPosition(firstRow_, firstRow_ + visibleRows() - 1);
}

// Moves only as far as needed: with firstRow_ 0 and 4 rows visible, row 6 makes firstRow_ 3;
// updateScroll then clamps rows past the end.
void FileListControl::scrollToRow(int row)
{
    if (row < firstRow_) {
        firstRow_ = row;
    } else if (row >= firstRow_ + visibleRows()) {
        firstRow_ = row - visibleRows() + 1;
    }
    updateScroll();
}

std::array<int, FileListControl::columnCount + 1> FileListControl::columnEdges() const
{
    const int available = rect.width - Setting::Metric::ScrollBarSize;
    // The name takes the room the other columns leave, down to its stored width or a short name's
    // room, whichever is less; only then are the other columns cut at the right.
    const int others = widths_[1] + widths_[2];
    // With 400 pixels available the name gets 400 - 190 = 210; with 250 it still gets min(160,
    // 110) = 110, so the date column ends at 300 and painting cuts it at 250.
    const int name = std::max(available - others, std::min(widths_[0], fileListShortName));
    return {0, name, name + widths_[1], name + widths_[1] + widths_[2]};
}

int FileListControl::columnAt(int x) const
{
    const auto edges = columnEdges();
    for (int column = 0; column < columnCount; ++column) {
        if (x >= edges[static_cast<size_t>(column)] && x < edges[static_cast<size_t>(column) + 1]) {
            return column;
        }
    }
    return -1;
}

// Returns -1 left of the control, over the scroll bar strip, on the header or below the last
// entry; a partly shown bottom row still counts.
int FileListControl::rowAt(int x, int y) const
{
    if (x < 0 || x >= rect.width - Setting::Metric::ScrollBarSize || y < headerHeight_) {
        return -1;
    }
    const int row = firstRow_ + (y - headerHeight_) / rowHeight_;
    return row < static_cast<int>(entries_.size()) ? row : -1;
}

Window::Rect FileListControl::rowRect(int row) const
{
    // A partly shown bottom row gives an empty rectangle, since visibleRows counts whole rows
    // only, although procPaint draws it.
    if (row < firstRow_ || row >= firstRow_ + visibleRows() || row >= static_cast<int>(entries_.size())) {
        return {};
    }
    return {rect.x, rect.y + headerHeight_ + (row - firstRow_) * rowHeight_,
            rect.width - Setting::Metric::ScrollBarSize, rowHeight_};
}

void FileListControl::repaint()
{
    if (!canPaint()) {
        return;
    }
    // procPaint clears the whole control, scroll bar strip included, so the scroll bar must be
    // painted again after it.
    procPaint();
    scrollBar.procPaint();
}

void FileListControl::procMove()
{
    // A new size changes visibleRows, so firstRow_ is clamped again; no repaint happens here.
    updateScroll();
}

void FileListControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int width = rect.width - Setting::Metric::ScrollBarSize;
    IDWriteTextFormat* format = fileListFont().createResource();
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Background));
    const auto edges = columnEdges();

    fillRectangle(0, 0, width, headerHeight_, solidBrush(Brush::TitleHeader));
    for (int column = 0; column < columnCount; ++column) {
        const int left = edges[static_cast<size_t>(column)];
        // Right edges are cut at the scroll bar strip; a column wholly past it is skipped.
        const int right = std::min(edges[static_cast<size_t>(column) + 1], width);
        if (left >= right) {
            continue;
        }
        std::wstring caption = fileListCaptions[column];
        if (column == sortColumn_) {
            // The current sort column's caption gets an arrow for the direction.
            caption += ascending_ ? L" ▲" : L" ▼";
        }
        drawText(caption.c_str(), format, solidBrush(Brush::Text), left + fileListPadding, 2,
                 right - left - fileListPadding, headerHeight_ - 2);
        drawLine(right - 1, 2, right - 1, headerHeight_ - 2, solidBrush(Brush::Border), 1, nullptr);
    }

    // One row past the visible count is drawn so that a partly shown bottom row is not left blank.
    for (int row = firstRow_; row < static_cast<int>(entries_.size()) && row < firstRow_ + visibleRows() + 1; ++row) {
        const Entry& entry = entries_[static_cast<size_t>(row)];
        const int top = headerHeight_ + (row - firstRow_) * rowHeight_;
        if (row == selected_) {
            fillRectangle(0, top, width, top + rowHeight_, solidBrush(Brush::ButtonBodySelect));
        }
        ID2D1SolidColorBrush* text = solidBrush(row == selected_ ? Brush::TextSelect : Brush::Text);
        // The icon is a square as tall as the row at the name column's left, which is why the name
        // text starts rowHeight_ in.
        const float icon = static_cast<float>(rowHeight_);
        drawIcon(entry.folder ? Media::Icons::folder : Media::Icons::file, 0.0f, static_cast<float>(top), icon, icon,
                 text);
        const std::wstring cells[columnCount] = {entry.name, fileSizeText(entry), fileTimeText(entry.modified)};
        for (int column = 0; column < columnCount; ++column) {
            const int left = edges[static_cast<size_t>(column)] + (column == 0 ? rowHeight_ : fileListPadding);
            const int right = std::min(edges[static_cast<size_t>(column) + 1], width) - fileListPadding;
            // Empty cells (a folder's size, a failed time conversion) and columns cut to nothing
            // are skipped.
            if (left < right && !cells[column].empty()) {
                drawText(cells[column].c_str(), format, text, left, top + 2, right - left, rowHeight_ - 2);
            }
        }
    }
}

// A row of -1 clears the selection without scrolling.
void FileListControl::select(int row)
{
    selected_ = row;
    if (row >= 0) {
        scrollToRow(row);
    }
    repaint();
}

void FileListControl::activate(int row)
{
    // Only folders open; files, rows out of range (including -1) and an unset openFolder are
    // ignored.
    if (row < 0 || row >= static_cast<int>(entries_.size()) || !entries_[static_cast<size_t>(row)].folder ||
        !openFolder) {
        return;
    }
    openFolder(pathOf(entries_[static_cast<size_t>(row)]));
}

void FileListControl::procLeftButtonDown(int x, int y)
{
    // Focus is taken so that Enter and the arrow keys reach procKeyDown.
    mouseService->getKeyboard().takeFocus(this);
    pressedRow_ = -1;
    dragged_ = false;
    if (y < headerHeight_) {
        const int column = columnAt(x);
        if (column >= 0) {
            // Clicking the current sort column flips its direction; another column starts
            // ascending.
            setSort(column, column == sortColumn_ ? !ascending_ : true);
            if (sortChanged) {
                sortChanged();
            }
        }
        return;
    }
    const int row = rowAt(x, y);
    // Checked before select changes selected_: a double click opens only when its second press
    // lands on the row the first press selected.
    const bool again = mouseService->getPress().isDoubleClick() && row >= 0 && row == selected_;
    select(row);
    if (again) {
        activate(row);
        return;
    }
    // A press on a row arms a possible drag; a press below the last row only clears the selection.
    if (row >= 0) {
        pressedRow_ = row;
        mouseService->getPress().beginDrag(x, y, Window::Cursor::Arrow);
    }
}

void FileListControl::procMouseDrag(int dx, int dy)
{
    // Waits until the movement reaches the system drag threshold on either axis; dragged_ lets one
    // press start only one drag.
    if (pressedRow_ < 0 || dragged_ ||
        (std::abs(dx) < ::GetSystemMetrics(SM_CXDRAG) && std::abs(dy) < ::GetSystemMetrics(SM_CYDRAG))) {
        return;
    }
    dragged_ = true;
    // The armed row is cleared first, so a later button up or drag event sees nothing to start.
    const int row = std::exchange(pressedRow_, -1);
    mouseService->handOverToSystemDrag();
    dragOut(row);
}

void FileListControl::procLeftButtonUp(int, int)
{
    pressedRow_ = -1;
}

void FileListControl::dragOut(int row)
{
    // Folders are not dragged out.
    if (row < 0 || row >= static_cast<int>(entries_.size()) || entries_[static_cast<size_t>(row)].folder) {
        return;
    }
    const Microsoft::WRL::ComPtr<IDataObject> data = createFileDropData({pathOf(entries_[static_cast<size_t>(row)])});
    Microsoft::WRL::ComPtr<IDropSource> source;
    // Attach adopts the new object's pointer without adding a reference.
    source.Attach(new FileListDropSource);
    DWORD effect = DROPEFFECT_NONE;
    // Set only while DoDragDrop's loop runs; the call returns after the drop or cancel.
    draggingOut_ = true;
    ::DoDragDrop(data.Get(), source.Get(), DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
    draggingOut_ = false;
}

void FileListControl::procMouseWheel(int, int, int delta)
{
    // Each wheel event moves three rows whatever its size; updateScroll clamps at either end.
    firstRow_ += delta > 0 ? -fileListWheelRows : fileListWheelRows;
    updateScroll();
    repaint();
}

void FileListControl::procContextMenu(int, int)
{
    if (contextMenu) {
        contextMenu();
    }
}

bool FileListControl::procKeyDown(int key)
{
    const int rows = static_cast<int>(entries_.size());
    switch (key) {
    case VK_RETURN:
        // With no selection activate's range check ignores the key.
        activate(selected_);
        return true;
    case VK_UP:
        if (rows > 0) {
            // From no selection (-1) both Up and Down select row 0; an empty list changes nothing,
            // but the keys still count as handled.
            select(std::max(selected_ - 1, 0));
        }
        return true;
    case VK_DOWN:
        if (rows > 0) {
            select(std::min(selected_ + 1, rows - 1));
        }
        return true;
    default:
        return false;
    }
}

} // namespace Control
