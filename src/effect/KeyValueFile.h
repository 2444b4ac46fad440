#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Effect {

// The key=value lines of a small user file (presets, palettes) as UTF-8, in file order. Lines
// that are empty, start with ";" or hold no or several "=" are skipped. Nothing for a missing or
// unreadable file.
std::optional<std::vector<std::pair<std::string, std::string>>> readKeyValueFile(const std::wstring& path);

} // namespace Effect
