/*
 * Creates the normal and bold GDI fonts once, at construction; if either creation fails it throws
 * and no list is built.
 */
#include "resource/GdiFontList.h"

#include "system/Exception.h"

namespace Resource {

namespace {

HFONT createFont(float size, const std::wstring& family, int weight)
{
    // A negative height asks GDI for the character height rather than the cell height, e.g. size
    // 12.7 becomes -12.
    const HFONT font =
        ::CreateFontW(-int(size), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family.c_str());
    if (font == nullptr) {
        throw System::Exception::fromLastError("CreateFont", "Resource::GdiFontList::GdiFontList");
    }
    return font;
}

} // namespace

GdiFontList::GdiFontList(float size, const std::wstring& family)
    : normalFont_(createFont(size, family, FW_NORMAL)), boldFont_(createFont(size, family, FW_BOLD)),
      normal(normalFont_.get()), bold(boldFont_.get())
{
}

} // namespace Resource
