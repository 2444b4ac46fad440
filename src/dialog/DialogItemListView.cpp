/*
 * Runs the list-view item. create builds the columns and one callback line per owned row, and
 * stores the row pointer as each line's lParam. Display texts, sorting, dragging and check marks
 * all work through that pointer. A subclass procedure handles the mouse itself: hovering selects
 * the line under the pointer, and a left click toggles a check, opens a column editor over the
 * cell or starts a drag. Scrolling and clicks elsewhere finish the edit first, and a failed submit
 * leaves the editor open. On WM_DESTROY the line order is saved to viewOrder and control becomes
 * null.
 */
#include "dialog/DialogItemListView.h"

#include "dialog/DialogHost.h"
#include "system/Text.h"

#include <windowsx.h>

#include <algorithm>

namespace Dialog {

namespace {

constexpr DWORD listStyle = WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOLABELWRAP;
constexpr DWORD listExtendedStyle =
    LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_AUTOSIZECOLUMNS;
// The list view never selects by hovering on its own: the item selects the line under the pointer.
constexpr DWORD noHoverTime = 0x7FFFFFFF;
// State image indexes used with LVS_EX_CHECKBOXES: 1 draws an empty box, 2 a ticked one.
constexpr int uncheckedImage = 1;
constexpr int checkedImage = 2;

// The list view's sort calls a plain function; the comparison of the sort under way waits here.
std::function<int(LPARAM, LPARAM)> sortComparison;

// The third argument is unused. With no comparison set, every pair compares equal.
int CALLBACK compareRows(LPARAM first, LPARAM second, LPARAM)
{
    return sortComparison ? sortComparison(first, second) : 0;
}

// System cursors are shared and need no release. A failed load throws with the caller's place.
HCURSOR loadCursor(const wchar_t* id, const char* place)
{
    const HCURSOR cursor = ::LoadCursorW(nullptr, id);
    if (cursor == nullptr) {
        throw System::Exception::fromLastError("LoadCursor", place);
    }
    return cursor;
}

void setDragCursor()
{
    // Loaded on first use. If loading throws, the static stays uninitialised and the next call
    // tries again.
    static const HCURSOR cursor = loadCursor(IDC_SIZENS, "Dialog::DialogItemListViewBase::setDragCursor");
    ::SetCursor(cursor);
}

void setClickCursor()
{
    static const HCURSOR cursor = loadCursor(IDC_HAND, "Dialog::DialogItemListViewBase::setClickCursor");
    ::SetCursor(cursor);
}

} // namespace

// Sets height directly, so the layout gives the list this height instead of one row height.
DialogItemListViewBase::DialogItemListViewBase(int listHeight, bool reorderable) : reorderable(reorderable)
{
    height = listHeight;
}

DialogItemListViewBase::~DialogItemListViewBase() = default;

DialogItemListViewBase::Column& DialogItemListViewBase::addColumn(const wchar_t* title, int columnWidth,
                                                                  std::unique_ptr<DialogItem> editor)
{
    // Returns the stored column so the caller can adjust it. A later addColumn may reallocate the
    // vector and invalidate that reference.
    return columns.emplace_back(Column{title, columnWidth, std::move(editor)});
}

void DialogItemListViewBase::create(HWND parent, int x, int y, int itemWidth, int itemHeight)
{
    control = createControl(parent, WC_LISTVIEWW, listStyle, nullptr, 0, x, y, itemWidth, itemHeight);
    // checkBoxes must be set before create; setting it afterwards never adds the style.
    ListView_SetExtendedListViewStyle(control, listExtendedStyle | (checkBoxes ? LVS_EX_CHECKBOXES : 0));
    ListView_SetHoverTime(control, noHoverTime);
    // Messages handled by procListViewMessage return 0 and never reach the list view's own
    // procedure.
    subclassControl(control, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (procListViewMessage(window, message, wParam, lParam)) {
            return 0;
        }
        return ::DefSubclassProc(window, message, wParam, lParam);
    });

    for (size_t index = 0; index < columns.size(); ++index) {
        Column& column = columns[index];
        std::wstring title = translateDialogText(column.title);
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        entry.pszText = title.data();
        entry.cx = column.width;
        entry.iSubItem = static_cast<int>(index);
        if (ListView_InsertColumn(control, static_cast<int>(index), &entry) == -1) {
            throw System::Exception::fromMessage("Dialog::DialogItemListViewBase::create",
                                                 "ListView_InsertColumn failed.");
        }
        // Each editor is created as a child of the list view with an empty rectangle. It stays
        // hidden until beginEdit moves it over a cell.
        if (column.editor) {
            column.editor->create(control, 0, 0, 0, 0);
            ::ShowWindow(column.editor->control, SW_HIDE);
        }
    }

    for (size_t line = 0; line < rows.size(); ++line) {
        LVITEMW entry{};
        entry.mask = LVIF_TEXT | LVIF_PARAM;
        entry.iItem = static_cast<int>(line);
        // The callback marker makes the list view ask for the text through LVN_GETDISPINFO at draw
        // time. The row pointer in lParam is the only data the line holds.
        entry.pszText = LPSTR_TEXTCALLBACKW;
        entry.lParam = reinterpret_cast<LPARAM>(rows[line].get());
        if (ListView_InsertItem(control, &entry) == -1) {
            throw System::Exception::fromMessage("Dialog::DialogItemListViewBase::create",
                                                 "ListView_InsertItem failed.");
        }
        // Subitems from column 1 on need the callback marker too; column 0 got it from the insert.
        for (size_t column = 1; column < columns.size(); ++column) {
            LVITEMW text{};
            text.iSubItem = static_cast<int>(column);
            text.pszText = LPSTR_TEXTCALLBACKW;
            // LVM_SETITEMTEXT takes the line as wParam; a zero result throws.
            if (!::SendMessageW(control, LVM_SETITEMTEXTW, line, reinterpret_cast<LPARAM>(&text))) {
                throw System::Exception::fromMessage("Dialog::DialogItemListViewBase::create",
                                                     "ListView_SetItem failed.");
            }
        }
        // Sets each line's first check image from its row's state.
        if (checkBoxes) {
            showCheck(static_cast<int>(line));
        }
    }
}

void DialogItemListViewBase::update()
{
    // Redraws every line so changed row texts are requested again.
    for (int line = 0; line < getLineCount(); ++line) {
        ListView_Update(control, line);
    }
}

bool DialogItemListViewBase::notify(NMHDR* header)
{
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        if (info->item.mask & LVIF_TEXT) {
            // The returned pointer must stay valid while the list view uses it, which Item
            // promises while the row lives.
            Item* row = getItem(info->item.iItem);
            info->item.pszText = const_cast<wchar_t*>(row->getText(info->item.iSubItem));
        }
        break;
    }
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
        // Any open edit is finished before the lines are reordered.
        finishEdit();
        if (column >= 0 && static_cast<size_t>(column) < columns.size()) {
            sortByColumn(column);
        }
        break;
    }
    case LVN_ITEMCHANGED: {
        const int line = reinterpret_cast<NMLISTVIEW*>(header)->iItem;
        // Only a click on the box changes a check mark; keys and moved rows get the row's back.
        if (checkBoxes && line >= 0 && line < getLineCount()) {
            // The state image index sits in bits 12 to 15. Any index other than unchecked counts
            // as a shown check.
            const bool shown = (ListView_GetItemState(control, line, LVIS_STATEIMAGEMASK) >> 12) != uncheckedImage;
            // The row's own state wins: a change not made through pressLeftButton is put back.
            if (shown != getItem(line)->getCheck()) {
                showCheck(line);
            }
        }
        break;
    }
    // The editor does not follow the cells while the list scrolls, so the edit ends first.
    case LVN_BEGINSCROLL:
        finishEdit();
        break;
    default:
        break;
    }
    return false;
}

void DialogItemListViewBase::sortByColumn(int column)
{
    // Each column keeps its own direction, flipped after every sort: the first click sorts
    // ascending, the second descending.
    const bool ascending = columns[column].sortAscending;
    sortComparison = [column, ascending](LPARAM first, LPARAM second) {
        const int order = System::compareLogical(reinterpret_cast<Item*>(first)->getText(column),
                                                 reinterpret_cast<Item*>(second)->getText(column));
        return ascending ? order : -order;
    };
    // ListView_SortItems passes each line's lParam (the row pointer) to compareRows. The global is
    // cleared afterwards, so any later call compares as equal.
    ListView_SortItems(control, &compareRows, column);
    sortComparison = nullptr;
    columns[column].sortAscending = !ascending;
}

DialogItemListViewBase::Item* DialogItemListViewBase::getItem(int line)
{
    return readItem(line, "Dialog::DialogItemListViewBase::getItem");
}

// Reads only the lParam; a line outside the list throws with the caller's place.
DialogItemListViewBase::Item* DialogItemListViewBase::readItem(int line, const char* place)
{
    LVITEMW entry{};
    entry.mask = LVIF_PARAM;
    entry.iItem = line;
    if (!ListView_GetItem(control, &entry)) {
        throw System::Exception::fromMessage(place, "ListView_GetItem failed.");
    }
    return reinterpret_cast<Item*>(entry.lParam);
}

// Replaces only the row pointer; the texts are redrawn later through the callback.
void DialogItemListViewBase::writeItem(int line, Item* row, const char* place)
{
    LVITEMW entry{};
    entry.mask = LVIF_PARAM;
    entry.iItem = line;
    entry.lParam = reinterpret_cast<LPARAM>(row);
    if (!ListView_SetItem(control, &entry)) {
        throw System::Exception::fromMessage(place, "ListView_SetItem failed.");
    }
}

int DialogItemListViewBase::getItemLine(Item* row)
{
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(row);
    // A start index of -1 searches from the first line.
    const int line = ListView_FindItem(control, -1, &find);
    if (line == -1) {
        throw System::Exception::fromMessage("Dialog::DialogItemListViewBase::getItemLine",
                                             "ListView_FindItem not found.");
    }
    return line;
}

int DialogItemListViewBase::getLineCount() const
{
    // Returns 0 once the control is destroyed, so loops over lines run no times.
    return control != nullptr ? ListView_GetItemCount(control) : 0;
}

void DialogItemListViewBase::moveItem(int from, int to)
{
    if (from < 0 || to < 0) {
        return;
    }
    const int last = getLineCount() - 1;
    from = std::min(from, last);
    to = std::min(to, last);
    if (from == to) {
        return;
    }
    constexpr const char* place = "Dialog::DialogItemListViewBase::moveItem";
    const int step = to > from ? 1 : -1;
    for (int line = from; line != to; line += step) {
        Item* moving = readItem(line, place);
        Item* neighbour = readItem(line + step, place);
        writeItem(line, neighbour, place);
        writeItem(line + step, moving, place);
    }
    // Check images belong to lines, not rows, so every line in the moved range is set again from
    // its new row.
    if (checkBoxes) {
        for (int line = std::min(from, to); line <= std::max(from, to); ++line) {
            showCheck(line);
        }
    }
    ListView_RedrawItems(control, std::min(from, to), std::max(from, to));
}

void DialogItemListViewBase::updateItemViewList()
{
    if (control == nullptr) {
        return;
    }
    // Rebuilt from the current lines. While the control is gone, the last saved order stays.
    viewOrder.clear();
    for (int line = 0; line < getLineCount(); ++line) {
        viewOrder.push_back(readItem(line, "Dialog::DialogItemListViewBase::updateItemViewList"));
    }
}

void DialogItemListViewBase::showCheck(int line)
{
    const int image = getItem(line)->getCheck() ? checkedImage : uncheckedImage;
    ListView_SetItemState(control, line, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
}

bool DialogItemListViewBase::finishEdit()
{
    if (editLine_ < 0) {
        return true;
    }
    DialogItem* editor = columns[editColumn_].editor.get();
    // A column without an editor just closes the edit state.
    if (editor == nullptr) {
        editLine_ = -1;
        return true;
    }
    // A rejected value keeps editLine_ set and the editor shown, so the user can correct it.
    if (!editor->submit()) {
        return false;
    }
    const int line = editLine_;
    const int column = editColumn_;
    getItem(line)->endEdit(column, editor);
    // Cleared first: hiding the editor takes its focus, which finishes the edit again.
    editLine_ = -1;
    // Resets the cell to the callback marker so the list view asks the row for its new text.
    ListView_SetItemText(control, line, column, LPSTR_TEXTCALLBACKW);
    ::ShowWindow(editor->control, SW_HIDE);
    ::SetFocus(::GetParent(control));
    return true;
}

DialogItemListViewBase::Cell DialogItemListViewBase::hitTest(LPARAM position) const
{
    LVHITTESTINFO info{};
    info.pt = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    // A point outside every line gives the default Cell of -1s, which isValid rejects.
    if (ListView_SubItemHitTest(control, &info) == -1) {
        return {};
    }
    // onCheckBox is set only when the hit lands on the state image, the check box.
    return {info.iItem, info.iSubItem, (info.flags & LVHT_ONITEMSTATEICON) != 0};
}

bool DialogItemListViewBase::isValid(const Cell& cell) const
{
    return cell.line >= 0 && cell.line < getLineCount() && cell.column >= 0 &&
           static_cast<size_t>(cell.column) < columns.size();
}

void DialogItemListViewBase::selectLine(int line)
{
    // Only an unselected line is changed, so moving within one line sends no repeated state
    // change.
    if ((ListView_GetItemState(control, line, LVIS_SELECTED) & LVIS_SELECTED) == 0) {
        ListView_SetItemState(control, line, LVIS_SELECTED, LVIS_SELECTED);
    }
}

void DialogItemListViewBase::beginEdit(const Cell& cell)
{
    // Reached only for a column with an editor. The row fills the editor, then update shows the
    // value.
    DialogItem* editor = columns[cell.column].editor.get();
    editLine_ = cell.line;
    editColumn_ = cell.column;
    getItem(cell.line)->beginEdit(cell.column, editor);
    editor->update();
    // The label rectangle of the cell: LVM_GETITEMINDEXRECT gives nothing under Wine.
    RECT rect{};
    if (!ListView_GetSubItemRect(control, cell.line, cell.column, LVIR_LABEL, &rect)) {
        throw System::Exception::fromMessage("Dialog::DialogItemListViewBase::setFocus",
                                             "ListView_GetSubItemRect failed.");
    }
    ::MoveWindow(editor->control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    ::ShowWindow(editor->control, SW_SHOW);
    ::SetFocus(editor->control);
}

void DialogItemListViewBase::pressLeftButton(const Cell& cell)
{
    Item* row = getItem(cell.line);
    // Priority: the check box first, then an editor column, then dragging. A plain cell in a fixed
    // list does nothing.
    if (checkBoxes && cell.onCheckBox) {
        row->setCheck(!row->getCheck());
        showCheck(cell.line);
    } else if (columns[cell.column].editor) {
        beginEdit(cell);
    } else if (reorderable) {
        draggedRow_ = row;
        // Capture keeps mouse moves coming after the pointer leaves the list, so dragTo can
        // scroll.
        dragging_ = true;
        ::SetCapture(control);
        setDragCursor();
    }
}

void DialogItemListViewBase::dragTo(LPARAM position)
{
    RECT client{};
    ::GetClientRect(control, &client);
    const int y = GET_Y_LPARAM(position);
    // Past the top or bottom edge the list scrolls by the distance beyond it: y = -12 scrolls 12
    // pixels up.
    if (y < 0) {
        ListView_Scroll(control, 0, y);
    } else if (y > client.bottom) {
        ListView_Scroll(control, 0, y - client.bottom);
    }
    const Cell cell = hitTest(position);
    if (isValid(cell) && draggedRow_ != nullptr) {
        // The dragged row is found by pointer each time, because earlier moves changed its line.
        const int line = getItemLine(draggedRow_);
        if (line != cell.line) {
            // The row walks to the line under the pointer and that line stays selected.
            moveItem(line, cell.line);
            selectLine(cell.line);
        }
    }
    setDragCursor();
}

void DialogItemListViewBase::openContextMenu(LPARAM position)
{
    // An empty menu never opens.
    if (::GetMenuItemCount(contextMenu.getHandle()) <= 0) {
        return;
    }
    const Cell cell = hitTest(position);
    // Set before the callback runs, so the callback can read the row under the pointer.
    contextRow = isValid(cell) ? getItem(cell.line) : nullptr;
    if (contextCallback) {
        contextCallback();
    }
    contextMenu.show();
}

bool DialogItemListViewBase::procListViewMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // While dragging, moves reorder rows. Otherwise hovering selects the line and shows the
        // hand cursor over cells that react to a click.
        if (dragging_) {
            dragTo(lParam);
        } else if (const Cell cell = hitTest(lParam); isValid(cell)) {
            if (reorderable || cell.onCheckBox || columns[cell.column].editor) {
                setClickCursor();
            }
            selectLine(cell.line);
        }
        return true;
    case WM_LBUTTONDOWN: {
        const Cell cell = hitTest(lParam);
        // A click does nothing else while the open editor holds an invalid value.
        if (finishEdit() && isValid(cell)) {
            pressLeftButton(cell);
        }
        return true;
    }
    case WM_LBUTTONUP:
        ::ReleaseCapture();
        return true;
    case WM_CAPTURECHANGED:
        // Also ends a drag when capture is lost any other way.
        dragging_ = false;
        return true;
    case WM_RBUTTONDOWN:
        finishEdit();
        return true;
    case WM_RBUTTONUP:
        finishEdit();
        openContextMenu(lParam);
        return true;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
        // The edit ends before the lines move under the editor.
        finishEdit();
        // Returning false lets the list view scroll after the edit has ended.
        return false;
    case WM_COMMAND:
        // The editor is a child of the list view, so its kill-focus notification arrives here, and
        // losing focus finishes the edit.
        if (editLine_ >= 0 && (HIWORD(wParam) == CBN_KILLFOCUS || HIWORD(wParam) == EN_KILLFOCUS) &&
            reinterpret_cast<HWND>(lParam) == columns[editColumn_].editor->control) {
            finishEdit();
        }
        return false;
    case WM_SETFOCUS:
        // The list view never keeps the focus.
        ::SetFocus(::GetParent(window));
        return true;
    case WM_DESTROY:
        // The line order is saved while the lines still exist. Then control is cleared, so
        // getLineCount and updateItemViewList treat the list as gone.
        updateItemViewList();
        control = nullptr;
        return false;
    default:
        return false;
    }
}

} // namespace Dialog
