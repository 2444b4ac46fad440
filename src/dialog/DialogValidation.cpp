/*
 * Pure text checks used by the dialog items' submits; only the compiled move-amount pattern
 * persists between calls.
 */
#include "dialog/DialogValidation.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <regex>
#include <string>

namespace Dialog::Validation {

namespace {

constexpr std::wstring_view forbiddenLabelCharacters = L"/:*?\"'<>|%=,.";

} // namespace

bool hasForbiddenNameCharacter(std::wstring_view value)
{
    return value.find(L'\\') != std::wstring_view::npos ||
           value.find_first_of(forbiddenLabelCharacters) != std::wstring_view::npos;
}

LabelResult checkFolderLabel(std::wstring_view value)
{
    if (value.empty()) {
        return LabelResult::valid;
    }
    // Format is checked before characters: "\a:" is badFormat, while a single inner "\" as in
    // "a\b" is valid.
    if (value.front() == L'\\' || value.back() == L'\\' || value.find(L"\\\\") != std::wstring_view::npos) {
        return LabelResult::badFormat;
    }
    return value.find_first_of(forbiddenLabelCharacters) != std::wstring_view::npos ? LabelResult::forbiddenCharacter
                                                                                    : LabelResult::valid;
}

bool isMoveAmount(std::wstring_view value)
{
    // "30", "1.5" and "5f" match; "1.", ".5" and "1.5f" do not. Built once, on first use.
    static const std::wregex pattern(L"^[0-9]+([.]?[0-9]+|f)?$");
    return std::regex_match(value.begin(), value.end(), pattern);
}

std::optional<int> parseInteger(std::wstring_view text)
{
    // wcstoll needs a terminated string, which a wstring_view does not promise.
    const std::wstring own(text);
    const wchar_t* begin = own.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long value = std::wcstoll(begin, &end, 10);
    // "12abc" gives 12; "3000000000" fits a long long but exceeds INT_MAX, so none.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<double> parseNumber(std::wstring_view text)
{
    // Only U+0020 is trimmed; an empty or all-space text has no number.
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return std::nullopt;
    }
    const size_t last = text.find_last_not_of(L' ');
    const std::wstring own(text.substr(first, last - first + 1));
    wchar_t* end = nullptr;
    errno = 0;
    const double value = std::wcstod(own.c_str(), &end);
    // Only overflow to infinity is refused: "1e400" gives none, while an underflow such as
    // "1e-400" still returns a value.
    if (end == own.c_str() || (errno == ERANGE && std::isinf(value))) {
        return std::nullopt;
    }
    return value;
}

} // namespace Dialog::Validation
