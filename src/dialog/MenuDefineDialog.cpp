/*
 * Edits the entries of one menu through a checkable list view. Each row copies an entry's name,
 * label and visibility. The context menu reorders rows in place with moveItem. Confirming writes
 * each row's line, label and visibility back to its entry. The subclasses at the end only add
 * their entries, which they fetch from running services through getService. Every bulk move looks
 * up a row's current line with getItemLine just before moving it, because earlier moves shift the
 * lines.
 */
#include "dialog/MenuDefineDialog.h"

#include "dialog/DialogItemComboBox.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "system/Singleton.h"

#include <algorithm>

namespace Dialog {

namespace {

// Looks up a running service and throws with the caller's place name when it is absent, so a menu
// dialog built with its default argument fails before it shows anything.
template <class Service> Service& getService(const char* place)
{
    Service* service = System::Singleton<Service>::find();
    if (service == nullptr) {
        throw System::Exception::fromMessage(place, "service not running.");
    }
    return *service;
}

} // namespace

const wchar_t* MenuDefineDialog::MenuDefineItem::getText(int column)
{
    switch (column) {
    case 0:
        return name.c_str();
    case 1:
        return label.c_str();
    default:
        return L"";
    }
}

void MenuDefineDialog::MenuDefineItem::beginEdit(int column, DialogItem* editor)
{
    // Only the label column is editable, and its editor is the combo box added in show, so the
    // cast holds for column 1.
    if (column == 1) {
        static_cast<DialogItemComboBox*>(editor)->text = label;
    }
}

void MenuDefineDialog::MenuDefineItem::endEdit(int column, DialogItem* editor)
{
    if (column == 1) {
        label = static_cast<DialogItemComboBox*>(editor)->text;
    }
}

bool MenuDefineDialog::show()
{
    list_ = addItem(std::make_unique<ItemList>(640, true));
    list_->checkBoxes = true;
    list_->addColumn(L"項目(表示順)", 400);
    auto editor = std::make_unique<DialogItemNameFolderComboBox>(L"", L"");
    // The label editor offers the labels already in use, gathered from the rows when its choices
    // are asked for.
    editor->choiceProvider = [this](std::vector<std::wstring>& choices) { collectLabels(choices); };
    list_->addColumn(L"ラベル", 240, std::move(editor));
    // The subclass adds the rows once both columns exist.
    createItemList(*list_);

    Window::PopupMenu& menu = list_->contextMenu;
    menu.insertItem(L"先頭に移動", [this] { moveToTop(); });
    menu.insertItem(L"最後に移動", [this] { moveToBottom(); });
    menu.insertSeparator();
    menu.insertItem(L"同じラベルの項目を全て先頭に移動", [this] { moveLabelToTop(); });
    menu.insertItem(L"同じラベルの項目を全て最後に移動", [this] { moveLabelToBottom(); });
    menu.insertSeparator();
    menu.insertItem(L"全ての項目をラベルのグループで纏める", [this] { groupByLabel(); });
    menu.insertSeparator();
    menu.insertItem(L"全ての項目の表示を有効にする", [this] { setAllVisible(true); });
    menu.insertItem(L"全ての項目の表示を無効にする", [this] { setAllVisible(false); });

    // Cancelling returns before the loop, so every entry stays as it was.
    if (!create(600, nullptr)) {
        return false;
    }
    // Each entry's order is its position in the list getItemViewList returns, counting from 0.
    int order = 0;
    for (MenuDefineItem* row : list_->getItemViewList()) {
        row->entry->order = order++;
        row->entry->label = row->label;
        // A ticked row stores hide 0 and an unticked row stores hide 1.
        row->entry->hide = row->visible ? 0 : 1;
    }
    return true;
}

MenuDefineDialog::MenuDefineItem* MenuDefineDialog::getContextRow() const
{
    return static_cast<MenuDefineItem*>(list_->contextRow);
}

void MenuDefineDialog::moveToTop()
{
    // Does nothing when the menu opened over no row.
    if (MenuDefineItem* row = getContextRow()) {
        list_->moveItem(list_->getItemLine(row), 0);
    }
}

void MenuDefineDialog::moveToBottom()
{
    if (MenuDefineItem* row = getContextRow()) {
        list_->moveItem(list_->getItemLine(row), list_->getLineCount() - 1);
    }
}

void MenuDefineDialog::moveLabelToTop()
{
    const MenuDefineItem* context = getContextRow();
    if (context == nullptr) {
        return;
    }
    const std::wstring label = context->label;
    // Each matching row goes to the next line from the top, so rows with that label keep their
    // relative order: labels A,B,A,C with A chosen become A,A,B,C.
    int target = 0;
    for (MenuDefineItem* row : list_->getItemViewList()) {
        if (row->label == label) {
            list_->moveItem(list_->getItemLine(row), target++);
        }
    }
}

void MenuDefineDialog::moveLabelToBottom()
{
    const MenuDefineItem* context = getContextRow();
    if (context == nullptr) {
        return;
    }
    const std::wstring label = context->label;
    const std::vector<MenuDefineItem*> order = list_->getItemViewList();
    // Walks the rows bottom-up so the matching ones fill the last lines and keep their relative
    // order: A,B,A,C with A chosen become B,C,A,A.
    int target = list_->getLineCount() - 1;
    for (auto row = order.rbegin(); row != order.rend(); ++row) {
        if ((*row)->label == label) {
            list_->moveItem(list_->getItemLine(*row), target--);
        }
    }
}

void MenuDefineDialog::groupByLabel()
{
    const std::vector<MenuDefineItem*> order = list_->getItemViewList();
    // Each distinct label once, in order of first appearance; the empty label counts as a group of
    // its own.
    std::vector<std::wstring> labels;
    for (const MenuDefineItem* row : order) {
        if (std::find(labels.begin(), labels.end(), row->label) == labels.end()) {
            labels.push_back(row->label);
        }
    }
    // Groups are laid out from the top in that order, and rows within a group keep their old
    // relative order: A,B,A,C become A,A,B,C.
    int target = 0;
    for (const std::wstring& label : labels) {
        for (MenuDefineItem* row : order) {
            if (row->label == label) {
                list_->moveItem(list_->getItemLine(row), target++);
            }
        }
    }
}

void MenuDefineDialog::setAllVisible(bool visible)
{
    for (int line = 0; line < list_->getLineCount(); ++line) {
        // The row's setCheck only sets its visible flag; showCheck is then called for the same
        // line.
        list_->getItem(line)->setCheck(visible);
        list_->showCheck(line);
    }
}

void MenuDefineDialog::collectLabels(std::vector<std::wstring>& choices) const
{
    for (const MenuDefineItem* row : list_->getItemList()) {
        // Empty labels are skipped, and so are duplicates, including any the caller already put
        // into choices.
        if (!row->label.empty() && std::find(choices.begin(), choices.end(), row->label) == choices.end()) {
            choices.push_back(row->label);
        }
    }
}

Effect::EffectService& EffectMenuDialog::getRegistry()
{
    // MovementMenuDialog and the preset and palette dialogs also reach their data through this
    // effect service.
    return getService<Effect::EffectService>("Dialog::EffectMenuDialog::getRegistry");
}

void EffectMenuDialog::createItemList(ItemList& list)
{
    addRows(list, registry_.getEffectMenuList(Effect::EffectService::SelectorAll, 0, 0));
}

void MovementMenuDialog::createItemList(ItemList& list)
{
    addRows(list, registry_.getMovementMenuList({}));
}

Effect::MovementParamsManager& MovementParamsMenuDialog::getPresets()
{
    return EffectMenuDialog::getRegistry().getMovementParamsManager();
}

void MovementParamsMenuDialog::createItemList(ItemList& list)
{
    addRows(list, presets_.getMovementParamsList());
}

Effect::PaletteManager& PresetColorMenuDialog::getPalettes()
{
    return EffectMenuDialog::getRegistry().getPaletteManager();
}

void PresetColorMenuDialog::createItemList(ItemList& list)
{
    addRows(list, palettes_.getPresetColorList());
}

Media::FontManager& FontMenuDialog::getFonts()
{
    // Fonts come from the Direct2D service's font manager, not from the effect service.
    return getService<Media::Direct2DService>("Dialog::FontMenuDialog::getFonts").fontManager;
}

void FontMenuDialog::createItemList(ItemList& list)
{
    addRows(list, fonts_.getFontListByOrder());
}

} // namespace Dialog
