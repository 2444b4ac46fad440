#pragma once

#include "system/Seam.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Edit {
class Scene;
}

// The keys of the media caches and the reference names that stand for scenes in them.
namespace Cache {

// A media name (file path, possibly with a track or model-option prefix, or a scene reference)
// and an index: frame number, one-second block number, or 0. The tag keeps the caches' keys
// apart as types.
template <typename Tag> struct BasicCacheKey {
    std::wstring name;
    int32_t index = 0;

    bool operator==(const BasicCacheKey&) const = default;
};

using ImageCacheKey = BasicCacheKey<struct ImageTag>;
using AudioCacheKey = BasicCacheKey<struct AudioTag>;
using ModelCacheKey = BasicCacheKey<struct ModelTag>;
using WaveformCacheKey = BasicCacheKey<struct WaveformTag>;

// 64-bit FNV-1a of the name's UTF-16 code units (little-endian bytes) XOR that of the index
// widened to 64 bits.
uint64_t hashCacheKey(const std::wstring& name, int32_t index);

// "*" and the scene number in decimal.
std::wstring MakeSceneFileName(int scene);
// The scene number of a name that begins with "*" (leading digits as wcstol reads them); none
// for a file name, for 0 or for no digits.
std::optional<int> getSceneNumberFromFileName(const std::wstring& name);
inline bool isSceneFileName(const std::wstring& name)
{
    return !name.empty() && name.front() == L'*';
}

// What a cache needs of a scene used as a source. The scene stays owned by the project.
struct SceneSource {
    Edit::Scene* scene = nullptr;
    int videoRate = 0;
    int videoScale = 1;
    int audioRate = 0;
};

// The project's scene of that number; installed at start-up by the edit layer (the default has no
// scenes).
using SceneLookup = std::function<std::optional<SceneSource>(int scene)>;
System::Seam<SceneLookup>& sceneLookup();
// The scene that the reference name stands for, looked up in the current project.
std::optional<SceneSource> getSceneFromFileName(const std::wstring& name);

} // namespace Cache

template <typename Tag> struct std::hash<Cache::BasicCacheKey<Tag>> {
    size_t operator()(const Cache::BasicCacheKey<Tag>& key) const
    {
        return static_cast<size_t>(Cache::hashCacheKey(key.name, key.index));
    }
};
