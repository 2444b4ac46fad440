#pragma once

#include "dialog/DialogTemplate.h"

#include <string>
#include <vector>

namespace Dialog {

// A read-only table of texts (the plug-in and script information lists): the caller fills the
// columns and rows, then shows it. Sortable by a header click. UI thread only.
class ListViewDialog : public DialogTemplate {
public:
    struct Column {
        std::wstring title;
        int width;
    };

    using DialogTemplate::DialogTemplate;

    // Runs the dialog over the main window; the rows are handed to the list (the row vector is
    // left empty). True when it ended with OK.
    bool show();

    std::vector<Column> columns;
    std::vector<std::vector<std::wstring>> rows;
    // The dialog's least width: the callers add up the column widths here.
    int size = 0;
    // The table's own height, whatever the width.
    int listHeight = 400;
};

} // namespace Dialog
