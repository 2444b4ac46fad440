#pragma once

#include "dialog/DialogTemplate.h"

namespace Edit {
class EditService;
}

namespace Dialog {

// The XY grid of the preview: its cell size and the extra guide lines of the current scene,
// which also become the defaults of new projects. UI thread only.
class GridDialog : public DialogTemplate {
public:
    GridDialog(const wchar_t* title, Edit::EditService& edit) : DialogTemplate(title), edit_(edit) {}

    // True when confirmed: the scene changed inside an edit scope and the defaults followed.
    bool show();

private:
    Edit::EditService& edit_;
};

} // namespace Dialog
