#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Effect {

// 64-bit FNV-1a over the UTF-16 code units of a name, low byte first: the hash of every
// name-keyed table of the effect framework, and the source of the random movement's seed.
uint64_t hashName(std::wstring_view name);

struct NameHash {
    size_t operator()(const std::wstring& name) const { return static_cast<size_t>(hashName(name)); }
};

} // namespace Effect
