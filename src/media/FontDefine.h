#pragma once

#include "setting/MenuDefineBase.h"

#include <dwrite_3.h>
#include <wrl/client.h>

#include <string>

namespace Media {

// One font the user can choose, under its Win32 family name, with its menu settings (section
// "Font.<name>"). Made at start-up on the UI thread; read from any thread afterwards.
class FontDefine : public Menu::MenuDefineBase {
public:
    // shown: the family has a name in the user's language, so the menu lists it by default.
    FontDefine(System::IniFile& store, const std::wstring& name, Microsoft::WRL::ComPtr<IDWriteFont> font, int order,
               bool shown);

    std::wstring getName() const override { return name; }

    const std::wstring name;
    // Of the upright faces registered under the name, the one nearest the regular face (normal
    // stretch and weight), the first of equals. Chosen while the register is filled.
    Microsoft::WRL::ComPtr<IDWriteFont> font;
};

} // namespace Media
