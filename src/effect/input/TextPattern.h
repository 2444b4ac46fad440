#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The two text patterns of the built-in effects, scanned by hand: a regular expression engine
// that recurses per character would overflow a render worker's stack on a long text.
namespace Effect::TextPattern {

// A script block "<?code?>" of a text object: the shortest text between "<?" and the next "?>",
// holding no NUL character.
struct ScriptBlock {
    // The whole block, "<?" to "?>" included.
    size_t begin;
    size_t end;
    std::wstring_view code;
};
// The first block that begins at or after `from`.
std::optional<ScriptBlock> findScriptBlock(std::wstring_view text, size_t from = 0);

// A file name of a numbered image sequence, "<stem><digits>.<extension>": the stem holds at least
// one character, the digits are all the digits before the extension, and the extension (with its
// dot) is the text after the last dot, not empty.
struct NumberedFileName {
    std::wstring_view stem;
    std::wstring_view number;
    std::wstring_view extension;
};
std::optional<NumberedFileName> splitNumberedFileName(std::wstring_view name);

} // namespace Effect::TextPattern
