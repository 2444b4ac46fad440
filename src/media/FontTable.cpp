/*
 * Borrows one table's bytes from a font face for this object's lifetime. The face lends them
 * through a context, and the destructor gives that context back only when bytes were actually
 * obtained.
 */
#include "media/FontTable.h"

namespace Media {

FontTable::FontTable(IDWriteFontFace* face, UINT32 tag) : face(face)
{
    const void* data = nullptr;
    UINT32 size = 0;
    BOOL exists = FALSE;
    if (SUCCEEDED(face->TryGetFontTable(tag, &data, &size, &context, &exists)) && exists && data != nullptr) {
        table = {static_cast<const uint8_t*>(data), size};
    } else {
        context = nullptr;
    }
}

FontTable::~FontTable()
{
    if (table.data != nullptr) {
        face->ReleaseFontTable(context);
    }
}

} // namespace Media
