#pragma once

#include "dialog/DialogItem.h"

#include <functional>
#include <string>
#include <vector>

namespace Dialog {

// An editable drop-down list: any text may be typed, the choices only help.
class DialogItemComboBox : public DialogItem {
public:
    using ChoiceProvider = std::function<void(std::vector<std::wstring>& choices)>;

    DialogItemComboBox(const wchar_t* caption, std::wstring text, bool required = false)
        : DialogItem(caption), text(std::move(text)), required(required)
    {
    }

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    // Asks the provider for the choices again, refills the list and shows the text.
    void update() override;

    std::wstring text;
    bool required;
    // Shown as they are, untranslated: they are the user's own names.
    std::vector<std::wstring> choices;
    ChoiceProvider choiceProvider;
};

class DialogItemNameComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;
    bool submit() override;
};

// A label that may name a folder path: names joined by single "\".
class DialogItemNameFolderComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;
    bool submit() override;
};

// A fixed drop-down list; the choices are stored untranslated and shown translated.
class DialogItemListBox : public DialogItem {
public:
    DialogItemListBox(const wchar_t* caption, int selectedIndex) : DialogItem(caption), selectedIndex(selectedIndex) {}

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;

    void addString(std::wstring text) { choices.push_back(std::move(text)); }
    // Selects the first choice equal to the text; an unknown text keeps the selection.
    void selectString(const std::wstring& text);
    // The selected choice as stored, or empty.
    std::wstring getSelectedString() const;

    int selectedIndex;
    std::vector<std::wstring> choices;
};

} // namespace Dialog
