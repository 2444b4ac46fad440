#pragma once

#include "dialog/DialogItem.h"
#include "system/Exception.h"
#include "window/BaseMenu.h"

#include <functional>
#include <memory>
#include <vector>

namespace Dialog {

// A report list of rows that belong to the dialog: the list view keeps only row pointers and asks
// for every text by callback, so dragging and sorting move pointers, never texts. Rows can be
// reordered by dragging, sorted by a header click, edited cell by cell with a hidden editor item
// shown over the cell, ticked with check boxes, and acted on from a context menu. The line order
// becomes the view order that the dialog reads after it closed. UI thread only.
class DialogItemListViewBase : public DialogItem {
public:
    // One row; the texts it returns stay valid while it lives.
    class Item {
    public:
        virtual ~Item() = default;
        virtual const wchar_t* getText(int column) = 0;
        // Copies the row's value of the column into the editor, and back.
        virtual void beginEdit(int column, DialogItem* editor) {}
        virtual void endEdit(int column, DialogItem* editor) {}
        virtual void setCheck(bool checked) {}
        virtual bool getCheck() { return false; }
    };

    struct Column {
        const wchar_t* title;
        int width;
        // A column with an editor is editable.
        std::unique_ptr<DialogItem> editor;
        bool sortAscending = true;
    };

    DialogItemListViewBase(int height, bool reorderable);
    ~DialogItemListViewBase() override;

    void create(HWND parent, int x, int y, int width, int height) override;
    // Finishes the open edit: an invalid cell keeps the dialog open.
    bool submit() override { return finishEdit(); }
    void update() override;
    bool notify(NMHDR* header) override;

    Column& addColumn(const wchar_t* title, int width, std::unique_ptr<DialogItem> editor = nullptr);
    void addRow(std::unique_ptr<Item> row) { rows.push_back(std::move(row)); }

    Item* getItem(int line);
    int getItemLine(Item* row);
    int getLineCount() const;
    // Walks the row of line from to line to one step at a time; the lines between shift by one.
    void moveItem(int from, int to);
    void updateItemViewList();
    // False while the open editor holds an invalid value (its tooltip shows).
    bool finishEdit();
    // The line's check mark as the row says.
    void showCheck(int line);

    // Run after the context row is set, before the context menu opens.
    std::function<void()> contextCallback;
    Window::PopupMenu contextMenu;
    bool checkBoxes = false;
    bool reorderable;
    // The row under the pointer when the context menu opened, or null.
    Item* contextRow = nullptr;
    std::vector<Column> columns;
    std::vector<std::unique_ptr<Item>> rows;
    std::vector<Item*> viewOrder;

private:
    struct Cell {
        int line = -1;
        int column = -1;
        bool onCheckBox = false;
    };

    bool procListViewMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    Cell hitTest(LPARAM position) const;
    bool isValid(const Cell& cell) const;
    Item* readItem(int line, const char* place);
    void writeItem(int line, Item* row, const char* place);
    void beginEdit(const Cell& cell);
    void sortByColumn(int column);
    void selectLine(int line);
    void pressLeftButton(const Cell& cell);
    void openContextMenu(LPARAM position);
    void dragTo(LPARAM position);

    int editLine_ = -1;
    int editColumn_ = -1;
    bool dragging_ = false;
    Item* draggedRow_ = nullptr;
};

// The list over one row class: the rows read back typed.
template <class Row> class DialogItemListView : public DialogItemListViewBase {
public:
    using DialogItemListViewBase::DialogItemListViewBase;

    // Model order: the order the dialog added them.
    std::vector<Row*> getItemList() const
    {
        std::vector<Row*> list;
        for (const std::unique_ptr<Item>& row : rows) {
            list.push_back(cast(row.get(), "Dialog::DialogItemListView::getItemList"));
        }
        return list;
    }

    // Line order, read from the list view while it exists.
    std::vector<Row*> getItemViewList()
    {
        updateItemViewList();
        std::vector<Row*> list;
        for (Item* row : viewOrder) {
            list.push_back(cast(row, "Dialog::DialogItemListView::getItemViewList"));
        }
        return list;
    }

private:
    static Row* cast(Item* row, const char* place)
    {
        Row* typed = dynamic_cast<Row*>(row);
        if (typed == nullptr) {
            throw System::Exception::fromMessage(place, "invalid item class.");
        }
        return typed;
    }
};

} // namespace Dialog
