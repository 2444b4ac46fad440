/*
 * Feeds each UTF-16 code unit as two bytes, low then high, so the hash does not depend on the
 * platform's wchar_t width for 16-bit units.
 */
#include "effect/NameHash.h"

namespace Effect {

uint64_t hashName(std::wstring_view name)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t unit : name) {
        const auto code = static_cast<uint16_t>(unit);
        hash = (hash ^ (code & 0xff)) * 0x100000001b3ull;
        hash = (hash ^ (code >> 8)) * 0x100000001b3ull;
    }
    return hash;
}

} // namespace Effect
