/*
 * Provides controls for on/off, choice and button items, and the table that picks a control class
 * for each item type. Each control builds its children inside the base class's layout and shows
 * the item's value from updateValue. On user input it opens an update section and passes the new
 * value to applyValue, which writes it through writeItemValue into the item and the matching items
 * of other selected objects. Captions and choice names go through translateEffectText.
 * installItemControlMakers registers one function with EffectItem that looks the item's type up in
 * a fixed table.
 */
#include "component/item/EffectItemChoiceControls.h"

#include "component/item/EffectItemColorControl.h"
#include "component/item/EffectItemFileControl.h"
#include "component/item/EffectItemMediaControls.h"
#include "component/item/EffectItemNumberControl.h"
#include "component/item/EffectItemTypedControls.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "setting/Metric.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/BaseMenu.h"
#include "window/ListBox.h"

#include <array>

namespace Component {

namespace {

// Only a control at the row's left end keeps the left margin.
void placeShare(EffectItemBaseControl& control, float start, float end)
{
    control.startRatio = start;
    control.endRatio = end;
    // A control starting at 0.5 of the row gets layoutX 0, while one starting at 0 keeps
    // marginWidth.
    control.layout.layoutX = start > 0.0f ? 0 : control.marginWidth;
}

template <class Control>
std::shared_ptr<EffectItemBaseControl> makeControl(Effect::EffectItem& item, Window::WindowControlContainer& parent,
                                                   std::shared_ptr<Effect::EffectBase>* effect)
{
    // Gives every control class the same signature, so they all fit one table.
    return std::make_shared<Control>(parent, effect, item);
}

} // namespace

std::wstring translateEffectText(const std::wstring& text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    // Text stays untranslated when there is no translation service or it is inactive.
    if (translate == nullptr || !Translate::TranslateService::isActive()) {
        return text;
    }
    return Translate::TranslateService::findText(translate->effect, text.c_str());
}

void writeItemValue(Effect::EffectItemCheck& item, bool value)
{
    item.value = value;
}

void writeItemValue(Effect::EffectItemSelect& item, int value)
{
    // A value in the list is kept, a value outside it becomes the list's first value, and without
    // a list any value is stored. With values 1, 3 and 5, a 4 is replaced and a 3 stays.
    item.value = item.list != nullptr && item.list->hasValue(value) ? value
                 : item.list != nullptr                             ? item.list->getFirstValue()
                                                                    : value;
}

std::wstring choiceName(const Effect::EffectItemSelect& item, int value)
{
    // Returns an empty name for a missing list or an unknown value, so the button shows no
    // caption.
    if (item.list == nullptr || !item.list->hasValue(value)) {
        return {};
    }
    return translateEffectText(item.list->getName(value));
}

std::wstring itemCaption(const Effect::EffectItem& item)
{
    return translateEffectText(item.name);
}

EffectItemCheckControl::EffectItemCheckControl(Window::WindowControlContainer& parent,
                                               std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      check(layout, 0, 0, Setting::Metric::SettingItemRowHeight, 0),
      caption(layout, Setting::Metric::SettingItemRowHeight + marginWidth, 0, 0, 0, itemCaption(item), 0)
{
    // The box is a square of the row height, with the caption one margin to its right.
    check.checked = this->item->value;
    check.setCheckCallback([this](Control::CheckButtonControl& box) {
        // Each change opens its own update section, which closes when the callback returns.
        Edit::UpdateSection section = editService().createUpdateSection();
        applyValue(box.checked, section);
    });
    // A click anywhere on the row goes through the box's own click handler, so it acts like a
    // click on the box.
    rowAction = [this] { check.clickCallback(check); };
}

void EffectItemCheckControl::updateValue()
{
    check.checked = item->value;
}

EffectItemCheckButtonControl::EffectItemCheckButtonControl(Window::WindowControlContainer& parent,
                                                           std::shared_ptr<Effect::EffectBase>* effect,
                                                           Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight), button(layout, 0, 0, 0, 0)
{
    // These items can share a row, so left and right become the control's share of it.
    placeShare(*this, this->item->left, this->item->right);
    button.caption = itemCaption(item);
    button.checked = this->item->value;
    button.setCheckCallback([this](Control::CheckButtonControl& box) {
        Edit::UpdateSection section = editService().createUpdateSection();
        applyValue(box.checked, section);
    });
    rowAction = [this] { button.clickCallback(button); };
}

void EffectItemCheckButtonControl::updateValue()
{
    button.checked = item->value;
}

EffectItemSelectControl::EffectItemSelectControl(Window::WindowControlContainer& parent,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      caption(layout, 0, 0, headerWidth, 0, itemCaption(item), 0),
      valueButton(layout, headerWidth + marginWidth, 0, 0, 0, 1)
{
    caption.backgroundBrush = Brush::ButtonBody;
    valueButton.clickCallback = [this](Control::ButtonControl&) { showList(); };
    // The same EffectItemSelectBase pointer is used for showing, for the wheel checks and in the
    // destructor, so the owner checks compare equal addresses.
    const void* tag = static_cast<EffectItemSelectBase*>(this);
    // The predicate is true only while this control's own list is open.
    valueButton.wheelPredicate = [tag](Control::TextButtonWheelControl&) {
        return Window::ListBox::isShown() && Window::ListBox::isOwnedBy(tag);
    };
    valueButton.wheelCallback = [tag](Control::TextButtonWheelControl&, int delta) {
        if (Window::ListBox::isShown() && Window::ListBox::isOwnedBy(tag)) {
            // A negative delta moves the selection by +1 and a positive one by -1.
            Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
        }
    };
    // Shows the stored value before the first paint.
    updateValue();
}

EffectItemSelectControl::~EffectItemSelectControl()
{
    // The list's rows call back into this control.
    if (Window::ListBox::isShown() && Window::ListBox::isOwnedBy(static_cast<EffectItemSelectBase*>(this))) {
        Window::ListBox::hide();
    }
}

void EffectItemSelectControl::updateValue()
{
    valueButton.caption = choiceName(*item, item->value);
}

void EffectItemSelectControl::selectValue(int value)
{
    Edit::UpdateSection section = editService().createUpdateSection();
    applyValue(value, section);
    // The caption is refreshed from the item after the write.
    updateValue();
}

void EffectItemSelectControl::showList()
{
    Window::ListBox::initialize();
    // Without a list, the box opens with no entries.
    if (item->list != nullptr) {
        for (const auto& [value, name] : item->list->getNames()) {
            Window::ListBox::addEntry(
                translateEffectText(*name), [this, value = value] { selectValue(value); }, value == item->value);
        }
    }
    Window::ListBox::show(hwnd, valueButton.rect.x, valueButton.rect.y, valueButton.rect.width, valueButton.rect.height,
                          static_cast<EffectItemSelectBase*>(this));
}

EffectItemSelectButtonControl::EffectItemSelectButtonControl(Window::WindowControlContainer& parent,
                                                             std::shared_ptr<Effect::EffectBase>* effect,
                                                             Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight), button(layout, 0, 0, 0, 0)
{
    placeShare(*this, this->item->left, this->item->right);
    button.clickCallback = [this](Control::ButtonControl&) { showMenu(); };
    updateValue();
}

void EffectItemSelectButtonControl::updateValue()
{
    button.caption = choiceName(*item, item->value);
}

void EffectItemSelectButtonControl::selectValue(int value)
{
    Edit::UpdateSection section = editService().createUpdateSection();
    applyValue(value, section);
    updateValue();
}

void EffectItemSelectButtonControl::showMenu()
{
    // Without a list, no menu is shown.
    if (item->list == nullptr) {
        return;
    }
    Window::PopupMenu menu;
    for (const auto& [value, name] : item->list->getNames()) {
        const Window::MenuItem entry =
            menu.insertItem(translateEffectText(*name).c_str(), [this, value = value] { selectValue(value); });
        // Entries use radio style, with only the current value checked.
        entry.setRadioCheck();
        ::CheckMenuItem(entry.menu, static_cast<UINT>(entry.commandId),
                        MF_BYCOMMAND | (value == item->value ? MF_CHECKED : MF_UNCHECKED));
    }
    menu.show();
}

EffectItemButtonControl::EffectItemButtonControl(Window::WindowControlContainer& parent,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight), button(layout, 0, 0, 0, 0)
{
    placeShare(*this, this->item->left, this->item->right);
    button.caption = itemCaption(item);
    button.clickCallback = [this](Control::ButtonControl&) { onClick(); };
}

void EffectItemButtonControl::onClick()
{
    // The item's action is optional and, when set, receives this control.
    if (item->action) {
        item->action(*this);
    }
}

void installItemControlMakers()
{
    using Effect::EffectItem;
    // The table is built once. Being static, it can be used inside the installed lambda without a
    // capture. Types that share a control class map to the same maker, such as number and play
    // position.
    static const std::array<Effect::EffectItem::ControlMaker, 256> makers = [] {
        std::array<Effect::EffectItem::ControlMaker, 256> makers;
        makers[EffectItem::TypeCheck] = makeControl<EffectItemCheckControl>;
        makers[EffectItem::TypeCheckButton] = makeControl<EffectItemCheckButtonControl>;
        makers[EffectItem::TypeSelect] = makeControl<EffectItemSelectControl>;
        makers[EffectItem::TypeSelectButton] = makeControl<EffectItemSelectButtonControl>;
        makers[EffectItem::TypeButton] = makeControl<EffectItemButtonControl>;
        makers[EffectItem::TypeNumber] = makeControl<EffectItemNumberControl>;
        makers[EffectItem::TypePlayPosition] = makeControl<EffectItemNumberControl>;
        makers[EffectItem::TypeFile] = makeControl<EffectItemFileControl>;
        makers[EffectItem::TypeString] = makeControl<EffectItemStringControl>;
        makers[EffectItem::TypeScriptString] = makeControl<EffectItemStringControl>;
        makers[EffectItem::TypeScriptText] = makeControl<EffectItemStringControl>;
        makers[EffectItem::TypeText] = makeControl<EffectItemTextControl>;
        makers[EffectItem::TypeInteger] = makeControl<EffectItemIntegerControl>;
        makers[EffectItem::TypeLayerRange] = makeControl<EffectItemLayerRangeControl>;
        makers[EffectItem::TypeColor] = makeControl<EffectItemColorControl>;
        makers[EffectItem::TypeColorOrNone] = makeControl<EffectItemColorControl>;
        makers[EffectItem::TypeScene] = makeControl<EffectItemSceneControl>;
        makers[EffectItem::TypeFigureSelect] = makeControl<EffectItemComboFileControl>;
        makers[EffectItem::TypeScriptFigureSelect] = makeControl<EffectItemComboFileControl>;
        makers[EffectItem::TypeMaskSelect] = makeControl<EffectItemMaskSelectControl>;
        makers[EffectItem::TypeFontSelect] = makeControl<EffectItemFontSelectControl>;
        return makers;
    }();
    EffectItem::controlMaker().install([](EffectItem& item, Window::WindowControlContainer& parent,
                                          std::shared_ptr<Effect::EffectBase>* effect) -> EffectItem::ControlPtr {
        // Unset slots hold an empty function, so an item type without a control yields nullptr.
        const EffectItem::ControlMaker& maker = makers[item.type];
        return maker ? maker(item, parent, effect) : nullptr;
    });
}

} // namespace Component
