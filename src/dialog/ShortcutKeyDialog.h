#pragma once

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"

#include <cstdint>
#include <string>

namespace Window {
class ShortcutService;
struct Shortcut;
} // namespace Window

namespace Dialog {

// The key of every command of the shortcut service, edited in a table: a click on a key cell
// opens a key-capture field, the context menu restores defaults. On OK the changed codes go into
// the service, the menu texts show the new keys and keyboard.ini is written; Cancel leaves all of
// them as they were. UI thread only.
class ShortcutKeyDialog : public DialogTemplate {
public:
    class ShortcutItem : public DialogItemListViewBase::Item {
    public:
        explicit ShortcutItem(Window::Shortcut& entry);

        const wchar_t* getText(int column) override;
        void beginEdit(int column, DialogItem* editor) override;
        void endEdit(int column, DialogItem* editor) override;
        void setCode(int32_t newCode);

        Window::Shortcut* entry;
        std::wstring keyText;
        int32_t code;
    };
    using ItemList = DialogItemListView<ShortcutItem>;

    explicit ShortcutKeyDialog(const wchar_t* title, Window::ShortcutService& shortcuts = getShortcuts())
        : DialogTemplate(title), shortcuts_(shortcuts)
    {
    }
    static Window::ShortcutService& getShortcuts();

    // True when confirmed (and applied).
    bool show();

    // Context actions: the row under the pointer, or every row, back to the default key.
    void restoreDefault();
    void restoreAllDefaults();

    ItemList* getList() const { return list_; }

private:
    Window::ShortcutService& shortcuts_;
    ItemList* list_ = nullptr;
};

} // namespace Dialog
