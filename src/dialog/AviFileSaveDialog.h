#pragma once

#include "dialog/DialogTemplate.h"

#include <array>
#include <string>

namespace Dialog {

// The settings of the built-in AVI writer, opened from the save dialog.
class AviFileSaveDialog : public DialogTemplate {
public:
    static constexpr std::array<const wchar_t*, 3> videoFormats{L"RGB24bit", L"RGBA32bit", L"YUY2"};
    static constexpr std::array<const wchar_t*, 2> audioFormats{L"PCM16bit", L"PCM(float)32bit"};

    explicit AviFileSaveDialog(const wchar_t* title) : DialogTemplate(title) {}

    // Edits the stored format names in place; a name that is not listed shows the first one.
    bool show(HWND owner, std::wstring& video, std::wstring& audio);
};

} // namespace Dialog
