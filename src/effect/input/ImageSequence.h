#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Effect {

// A numbered file name split as "<prefix><digits><.extension>": the prefix holds at least one
// character (folders included), the digits are the longest run right before the last dot, and
// the extension runs from that dot to the end with at least one character after it.
struct NumberedName {
    std::wstring_view prefix;
    std::wstring_view digits;
    std::wstring_view extension;
};

// Scans once from the end: no backtracking, whatever the length of the name.
std::optional<NumberedName> splitNumberedName(std::wstring_view path);
// The decimal value of the digits; none when it does not fit an int.
std::optional<int> parseSequenceNumber(std::wstring_view digits);

// The pictures of a numbered image sequence, found beside the chosen file.
class ImageSequence {
public:
    // Lists the files "<prefix>*<extension>" of the chosen path and keeps those numbered from the
    // chosen file's number on; a chosen name without a number gives an empty sequence.
    void scan(const std::wstring& path);
    bool empty() const { return names_.empty(); }
    // The file of the number, or of the nearest lower number present; the chosen path when the
    // sequence is empty.
    std::wstring fileFor(int number, const std::wstring& chosen) const;

    int getFirst() const { return first_; }
    int getLast() const { return last_; }

private:
    void clear();

    int first_ = 0;
    int last_ = 0;
    std::wstring prefix_;
    std::wstring extension_;
    // Number -> its digits as the file writes them (leading zeros kept). Ordered, so that the
    // nearest lower number is one search however sparse the numbers are.
    std::map<int, std::wstring> names_;
};

} // namespace Effect
