/*
 * Hashes cache keys with FNV-1a, and converts between scene numbers and their reference names,
 * resolving a name to a scene through a replaceable lookup.
 */
#include "cache/CacheKey.h"

#include <cwchar>
#include <utility>

namespace Cache {

namespace {

constexpr uint64_t fnvOffset = 14695981039346656037ull;
constexpr uint64_t fnvPrime = 1099511628211ull;

uint64_t fnvByte(uint64_t hash, uint8_t byte)
{
    return (hash ^ byte) * fnvPrime;
}

} // namespace

uint64_t hashCacheKey(const std::wstring& name, int32_t index)
{
    uint64_t nameHash = fnvOffset;
    for (const wchar_t unit : name) {
        // Each unit is cut to 16 bits and hashed low byte first.
        const auto code = static_cast<uint16_t>(unit);
        nameHash = fnvByte(nameHash, static_cast<uint8_t>(code & 0xff));
        nameHash = fnvByte(nameHash, static_cast<uint8_t>(code >> 8));
    }
    uint64_t indexHash = fnvOffset;
    // Sign-extended, so index -1 hashes as eight 0xff bytes.
    const auto wide = static_cast<uint64_t>(static_cast<int64_t>(index));
    for (int byte = 0; byte < 8; ++byte) {
        indexHash = fnvByte(indexHash, static_cast<uint8_t>(wide >> (8 * byte)));
    }
    return nameHash ^ indexHash;
}

std::wstring MakeSceneFileName(int scene)
{
    return L"*" + std::to_wstring(scene);
}

std::optional<int> getSceneNumberFromFileName(const std::wstring& name)
{
    if (!isSceneFileName(name)) {
        return std::nullopt;
    }
    const long number = std::wcstol(name.c_str() + 1, nullptr, 10);
    // Both *0 and a * with no digits read as 0 and give none.
    if (number == 0) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

System::Seam<SceneLookup>& sceneLookup()
{
    // Until the edit layer installs its lookup, every scene name resolves to none.
    static System::Seam<SceneLookup> seam(System::SeamThread::Workers,
                                          [](int) -> std::optional<SceneSource> { return std::nullopt; });
    return seam;
}

std::optional<SceneSource> getSceneFromFileName(const std::wstring& name)
{
    const std::optional<int> number = getSceneNumberFromFileName(name);
    if (!number) {
        return std::nullopt;
    }
    // Calls a copy of the installed lookup, not the seam's own function.
    return sceneLookup().copy()(*number);
}

} // namespace Cache
