#pragma once

#include "media/ColorGlyphTables.h"

#include <dwrite.h>

namespace Media {

// One table of a font face, read through the face and released when done; empty when the font
// has none.
class FontTable {
public:
    FontTable(IDWriteFontFace* face, UINT32 tag);
    ~FontTable();
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    const FontTableBytes& bytes() const { return table; }

private:
    IDWriteFontFace* face;
    FontTableBytes table;
    void* context = nullptr;
};

} // namespace Media
