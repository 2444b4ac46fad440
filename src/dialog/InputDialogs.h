#pragma once

#include "dialog/DialogTemplate.h"

#include <string>
#include <vector>

// The small dialogs that ask one value of a command: a name, a number, or a name with a menu
// label. Each is a local object of the command; the caller gives the title. UI thread only.
namespace Dialog {

// One name field, captioned "名前"; required unless the caller allows an empty name.
class InputStringDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // The text starts in the field and takes what was entered. True on OK.
    bool show(std::wstring& text, bool required = true);
};

// One number field, owned by the main window.
class InputNumberDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show(const wchar_t* caption, double& value, double minimum, double maximum);
};

// A required name with a menu label (a menu path, levels joined by "\") that may be picked from
// the choices or typed; used to save palettes, presets and aliases. Two rows: an OK button,
// centred. The title is the constructor's.
class InputNameLabelDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show(const wchar_t* caption, std::wstring& name, std::wstring& label,
              const std::vector<std::wstring>& choices);
};

// The name-and-label dialog titled "エイリアスを作成 - " and a word (the kind of alias or the
// effect's name).
class AliasDialog : public InputNameLabelDialog {
public:
    explicit AliasDialog(const std::wstring& word);

private:
    std::wstring aliasTitle_;
};

} // namespace Dialog
