#include "effect/input/ImageSequence.h"

#include "system/File.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace Effect {

namespace {

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// File names compare without regard to case, as the file system does.
bool sameName(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                          static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

std::optional<NumberedName> splitNumberedName(std::wstring_view path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || dot + 1 >= path.size()) {
        return std::nullopt;
    }
    size_t start = dot;
    while (start > 0 && isDigit(path[start - 1])) {
        --start;
    }
    // The prefix takes at least one character, even a digit.
    if (start == 0) {
        start = 1;
    }
    if (start >= dot) {
        return std::nullopt;
    }
    return NumberedName{path.substr(0, start), path.substr(start, dot - start), path.substr(dot)};
}

std::optional<int> parseSequenceNumber(std::wstring_view digits)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (const wchar_t c : digits) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        const int digit = c - L'0';
        if (value > (std::numeric_limits<int>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

void ImageSequence::clear()
{
    first_ = 0;
    last_ = 0;
    prefix_.clear();
    extension_.clear();
    names_.clear();
}

void ImageSequence::scan(const std::wstring& path)
{
    clear();
    const std::optional<NumberedName> chosen = splitNumberedName(path);
    if (!chosen) {
        return;
    }
    const std::optional<int> first = parseSequenceNumber(chosen->digits);
    if (!first) {
        return;
    }
    try {
        prefix_ = chosen->prefix;
        extension_ = chosen->extension;
        first_ = *first;
        last_ = *first;
        const size_t slash = prefix_.find_last_of(L"\\/");
        const std::wstring_view namePrefix =
            std::wstring_view(prefix_).substr(slash == std::wstring::npos ? 0 : slash + 1);
        for (const System::File::FileInfo& listed : System::File::getFileList(prefix_ + L"*" + extension_)) {
            // The wildcard also matches names whose prefix only begins like the chosen one: only
            // the chosen prefix, digits and the extension make a picture of the sequence.
            const std::wstring_view name = listed.name;
            if (name.size() <= namePrefix.size() + extension_.size() ||
                !sameName(name.substr(0, namePrefix.size()), namePrefix) ||
                !sameName(name.substr(name.size() - extension_.size()), extension_)) {
                continue;
            }
            const std::wstring_view digits =
                name.substr(namePrefix.size(), name.size() - namePrefix.size() - extension_.size());
            // A number too large for an int cannot be shown: that file alone is left out.
            const std::optional<int> number = parseSequenceNumber(digits);
            if (!number || *number < first_) {
                continue;
            }
            last_ = std::max(last_, *number);
            names_.try_emplace(*number, digits);
        }
    } catch (const std::exception&) {
        clear();
    }
}

std::wstring ImageSequence::fileFor(int number, const std::wstring& chosen) const
{
    if (names_.empty()) {
        return chosen;
    }
    // The last number not above the wanted one; every number kept is at least the first.
    const auto above = names_.upper_bound(std::clamp(number, first_, last_));
    if (above != names_.begin()) {
        return prefix_ + std::prev(above)->second + extension_;
    }
    return chosen;
}

} // namespace Effect
