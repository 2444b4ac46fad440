#pragma once

#include <optional>
#include <string_view>

// The checks behind the dialog items' submits, as pure functions of the typed text.
namespace Dialog::Validation {

// Names become parts of file names and of stored keys: \ / : * ? " ' < > | % = , . are refused.
bool hasForbiddenNameCharacter(std::wstring_view value);

enum class LabelResult {
    valid,
    badFormat,          // a leading or trailing "\", or "\\"
    forbiddenCharacter, // a name character other than "\"
};
// Labels that may name a folder path, its levels separated by "\"; empty is valid.
LabelResult checkFolderLabel(std::wstring_view value);

// A move amount: whole or decimal seconds ("30", "1.5") or a frame count ("5f").
bool isMoveAmount(std::wstring_view value);

// Optional white space, an optional sign and at least one digit; what follows the number is
// ignored. None when there is no number or it does not fit an int.
std::optional<int> parseInteger(std::wstring_view text);
// Spaces (U+0020) around are ignored, then a C floating-point number (what follows it is
// ignored). None when there is no number or it overflows.
std::optional<double> parseNumber(std::wstring_view text);

} // namespace Dialog::Validation
