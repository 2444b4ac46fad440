#pragma once

#include <optional>
#include <string>
#include <string_view>

// Scaling of the style metrics for high-DPI screens. The scaled texts live only in memory.
namespace Setting::DpiScale {

// Parsed like strtol base 10 (leading space and sign accepted, trailing text ignored); none when
// there is no digit or the value leaves the int range.
std::optional<int> parseInt(std::string_view text);

// max(1, round(value x scale)), halves rounded away from zero.
int scaleSize(int value, float scale);

// A [Layout] entry: the scaled number when the text is an integer, else the text unchanged.
std::string scaleLayoutEntry(const std::string& text, float scale);

// A [Font] entry "size[,family]": the scaled size and the family when there is one (further
// fields dropped); unchanged when the size is not an integer.
std::string scaleFontEntry(const std::string& text, float scale);

// [Layout] entries that are counts, not pixel sizes, and keep what the user wrote.
bool isLayoutCount(std::string_view key);

} // namespace Setting::DpiScale
