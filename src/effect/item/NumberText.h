#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Number texts of effect parameters. The conversions read the leading number of a text like
// the standard stoi/stod and throw a System::Exception with the texts the section readers log
// ("invalid stoi argument", "stod argument out of range", ...).
namespace Effect {

int parseInt(std::string_view text);
// The same texts as parseInt, or nothing where it would throw: for readers that fall back.
std::optional<int> tryParseInt(std::string_view text);
// Rejects "nan" and "inf": a non-finite number must never enter an item.
double parseDouble(std::string_view text);

// Halves away from zero, clamped to the int range (NaN gives 0).
int roundToInt(double value);

// "%f" without its trailing zeros and then without a bare point: 0.5, 2, -1.25.
std::string formatDecimal(double value);

// Cuts at every separator; the piece after the last one always counts, so "" gives one piece.
std::vector<std::string> splitText(std::string_view text, char separator);

} // namespace Effect
