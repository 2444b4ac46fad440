/*
 * Registers one font's menu entry under the "Font" section prefix, with an empty second text,
 * keeping the name and face for drawing.
 */
#include "media/FontDefine.h"

#include <utility>

namespace Media {

FontDefine::FontDefine(System::IniFile& store, const std::wstring& name, Microsoft::WRL::ComPtr<IDWriteFont> font,
                       int order, bool shown)
    : Menu::MenuDefineBase(store, "Font", name, order, std::wstring(), shown), name(name), font(std::move(font))
{
}

} // namespace Media
