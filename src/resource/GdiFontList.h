#pragma once

#include <windows.h>

#include <string>

namespace Resource {

// The normal and bold GDI fonts given to native child windows, from the [Font] "Control" size.
// Made and used on the UI thread.
class GdiFontList {
public:
    // size: a character height in pixels (truncated).
    GdiFontList(float size, const std::wstring& family);
    ~GdiFontList();
    GdiFontList(const GdiFontList&) = delete;
    GdiFontList& operator=(const GdiFontList&) = delete;

    HFONT normal = nullptr;
    HFONT bold = nullptr;
};

} // namespace Resource
