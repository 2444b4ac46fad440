#pragma once

#include "system/UniqueHandle.h"

#include <windows.h>

#include <string>

namespace Resource {

// The normal and bold GDI fonts given to native child windows, from the [Font] "Control" size.
// Made and used on the UI thread.
class GdiFontList {
public:
    // size: a character height in pixels (truncated).
    GdiFontList(float size, const std::wstring& family);
    GdiFontList(const GdiFontList&) = delete;
    GdiFontList& operator=(const GdiFontList&) = delete;

private:
    using FontHandle = System::UniqueHandle<HFONT, &::DeleteObject>;
    FontHandle normalFont_;
    FontHandle boldFont_;

public:
    // Owned by the list.
    const HFONT normal;
    const HFONT bold;
};

} // namespace Resource
