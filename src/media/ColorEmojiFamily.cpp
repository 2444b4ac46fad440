/*
 * Picks the registered family for colour emoji, and answers the two small tests the pick relies
 * on. A face counts only when hasColorGlyphTables finds one of its colour tables non-empty. Among
 * those faces, the family that covers the most of six common emoji wins. The answer is kept in
 * function statics under one mutex, keyed by the register's address and size.
 */
#include "media/ColorEmojiFamily.h"

#include "media/FontManager.h"
#include "media/FontTable.h"

#include <wrl/client.h>

#include <array>
#include <mutex>
#include <utility>

namespace Media {

std::wstring colorEmojiFamily(const FontManager& fonts)
{
    static std::mutex mutex;
    static std::pair<const FontManager*, size_t> seen{nullptr, 0};
    static std::wstring family;
    // Asked by every text: the register is walked only when it is another or has changed.
    const std::lock_guard lock(mutex);
    if (seen == std::pair(&fonts, fonts.size())) {
        return family;
    }
    const std::vector<FontDefine*> registered = fonts.getFontListByOrder();
    // Faces, hands, hearts, a party popper, fire, a thumbs up.
    constexpr std::array<UINT32, 6> common{0x1F600, 0x1F64F, 0x1F496, 0x1F389, 0x1F525, 0x1F44D};
    family.clear();
    size_t best = 0;
    for (const FontDefine* define : registered) {
        Microsoft::WRL::ComPtr<IDWriteFontFace> face;
        if (FAILED(define->font->CreateFontFace(&face)) || !hasColorGlyphTables(face.Get())) {
            continue;
        }
        size_t covered = 0;
        for (const UINT32 code : common) {
            BOOL exists = FALSE;
            covered += SUCCEEDED(define->font->HasCharacter(code, &exists)) && exists ? 1 : 0;
        }
        // Strictly greater: on a tie the earlier font in register order keeps its place, and a
        // face covering none of the six never wins, so family stays empty.
        if (covered > best) {
            best = covered;
            family = define->name;
        }
    }
    seen = {&fonts, registered.size()};
    return family;
}

bool hasColorGlyphTables(IDWriteFontFace* face)
{
    for (const UINT32 tag :
         {DWRITE_MAKE_OPENTYPE_TAG('C', 'O', 'L', 'R'), DWRITE_MAKE_OPENTYPE_TAG('S', 'V', 'G', ' '),
          DWRITE_MAKE_OPENTYPE_TAG('C', 'B', 'D', 'T'), DWRITE_MAKE_OPENTYPE_TAG('s', 'b', 'i', 'x')}) {
        if (FontTable(face, tag).bytes().size > 0) {
            return true;
        }
    }
    return false;
}

bool isEmojiCharacter(char32_t character, char32_t next)
{
    // Example: U+1F600 passes on its own, while U+2764 passes only when the next character is
    // U+FE0F.
    return (character >= 0x1F000 && character < 0x20000) || next == 0xFE0F;
}

} // namespace Media
