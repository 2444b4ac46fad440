/*
 * Builds a read-only table as a list view whose rows each hold one vector of texts, one text per
 * column, then runs the dialog over the main window.
 */
#include "dialog/ListViewDialog.h"

#include "dialog/DialogItemListView.h"

namespace Dialog {

namespace {

class ListViewItem : public DialogItemListViewBase::Item {
public:
    explicit ListViewItem(std::vector<std::wstring> texts) : texts_(std::move(texts)) {}

    const wchar_t* getText(int column) override
    {
        // A row shorter than the column list shows empty text in the missing columns; for example,
        // two texts under three columns leave the third blank.
        return column >= 0 && static_cast<size_t>(column) < texts_.size() ? texts_[column].c_str() : L"";
    }

private:
    std::vector<std::wstring> texts_;
};

} // namespace

bool ListViewDialog::show()
{
    auto* list = addItem(std::make_unique<DialogItemListView<ListViewItem>>(listHeight, false));
    for (const Column& column : columns) {
        list->addColumn(column.title.c_str(), column.width);
    }
    for (std::vector<std::wstring>& row : rows) {
        list->addRow(std::make_unique<ListViewItem>(std::move(row)));
    }
    // The rows' texts were moved into the list, so clearing the vector keeps it from holding
    // moved-from rows.
    rows.clear();
    return create(size, nullptr);
}

} // namespace Dialog
