#pragma once

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"
#include "setting/MenuDefineBase.h"

#include <string>
#include <vector>

namespace Effect {
class EffectService;
class MovementParamsManager;
class PaletteManager;
} // namespace Effect

namespace Media {
class FontManager;
}

namespace Dialog {

// The order, submenu label and visibility of the entries of one menu: rows are dragged, labels
// edited in place, visibility ticked, and the context menu moves rows in bulk. The entries change
// only when the dialog is confirmed; the menus read them the next time they are built. Every entry
// kind derives from Menu::MenuDefineBase, so one dialog serves all five menus; each menu's class
// only lists its entries. UI thread only.
class MenuDefineDialog : public DialogTemplate {
public:
    // One entry: copies of its name, label and visibility until the dialog is confirmed.
    class MenuDefineItem : public DialogItemListViewBase::Item {
    public:
        explicit MenuDefineItem(Menu::MenuDefineBase& entry)
            : name(entry.getDisplayName()), label(entry.label), visible(entry.hide == 0), entry(&entry)
        {
        }

        const wchar_t* getText(int column) override;
        void beginEdit(int column, DialogItem* editor) override;
        void endEdit(int column, DialogItem* editor) override;
        void setCheck(bool checked) override { visible = checked; }
        bool getCheck() override { return visible; }

        std::wstring name;
        std::wstring label;
        bool visible;
        Menu::MenuDefineBase* entry;
    };
    using ItemList = DialogItemListView<MenuDefineItem>;

    using DialogTemplate::DialogTemplate;

    // Builds, runs and applies the dialog: on OK every entry's "order" becomes its line, its
    // "label" and "hide" the row's. True when confirmed.
    bool show();

    // Context actions on the row under the pointer when the menu opened.
    void moveToTop();
    void moveToBottom();
    void moveLabelToTop();
    void moveLabelToBottom();
    void groupByLabel();
    void setAllVisible(bool visible);
    // The label editor's choices: every non-empty label of the rows, once, after those present.
    void collectLabels(std::vector<std::wstring>& choices) const;

    ItemList* getList() const { return list_; }

protected:
    virtual void createItemList(ItemList& list) = 0;

    template <class Entries> static void addRows(ItemList& list, const Entries& entries)
    {
        for (auto* entry : entries) {
            list.addRow(std::make_unique<MenuDefineItem>(*entry));
        }
    }

private:
    MenuDefineItem* getContextRow() const;

    ItemList* list_ = nullptr;
};

// Effects and aliases of the object-adding menus.
class EffectMenuDialog : public MenuDefineDialog {
public:
    explicit EffectMenuDialog(const wchar_t* title, Effect::EffectService& registry = getRegistry())
        : MenuDefineDialog(title), registry_(registry)
    {
    }
    static Effect::EffectService& getRegistry();

protected:
    void createItemList(ItemList& list) override;

private:
    Effect::EffectService& registry_;
};

// The movements of the track-bar menu.
class MovementMenuDialog : public MenuDefineDialog {
public:
    explicit MovementMenuDialog(const wchar_t* title, Effect::EffectService& registry = EffectMenuDialog::getRegistry())
        : MenuDefineDialog(title), registry_(registry)
    {
    }

protected:
    void createItemList(ItemList& list) override;

private:
    Effect::EffectService& registry_;
};

// The movement presets of the time-control menu.
class MovementParamsMenuDialog : public MenuDefineDialog {
public:
    explicit MovementParamsMenuDialog(const wchar_t* title, Effect::MovementParamsManager& presets = getPresets())
        : MenuDefineDialog(title), presets_(presets)
    {
    }
    static Effect::MovementParamsManager& getPresets();

protected:
    void createItemList(ItemList& list) override;

private:
    Effect::MovementParamsManager& presets_;
};

// The preset colours of the palettes.
class PresetColorMenuDialog : public MenuDefineDialog {
public:
    explicit PresetColorMenuDialog(const wchar_t* title, Effect::PaletteManager& palettes = getPalettes())
        : MenuDefineDialog(title), palettes_(palettes)
    {
    }
    static Effect::PaletteManager& getPalettes();

protected:
    void createItemList(ItemList& list) override;

private:
    Effect::PaletteManager& palettes_;
};

// The fonts of the font menu.
class FontMenuDialog : public MenuDefineDialog {
public:
    explicit FontMenuDialog(const wchar_t* title, Media::FontManager& fonts = getFonts())
        : MenuDefineDialog(title), fonts_(fonts)
    {
    }
    static Media::FontManager& getFonts();

protected:
    void createItemList(ItemList& list) override;

private:
    Media::FontManager& fonts_;
};

} // namespace Dialog
