/*
 * Recognizes one inline tag at the start of a string. scan checks for '<' and a known tag letter,
 * then picks that letter's fixed list of groups. matchFrom walks the groups by backtracking
 * recursion: each group takes an optional ',' and then the run that runOf measures for its class.
 * A tag matches only if the groups end exactly at '>'. The match records the letter, each group's
 * text or an absent slot, and the tag's length.
 */
#include "media/TextTag.h"

#include <cwchar>

namespace Media::TextTag {

namespace {

enum class Class { Number, SignedNumber, SizeNumber, StarNumber, NotCommaOrClose, NotClose, Styles };

struct Group {
    // ',' before the group, or 0.
    wchar_t separator;
    Class kind;
    // An optional group that cannot match is skipped, and the next group is tried at the same
    // position.
    bool optional;
};

bool isDigitOrPoint(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'.';
}

// The longest run of the class at text (a shorter one never lets the rest match, since what
// follows each group is a ',' or '>' that no class takes); -1 when the class needs a character.
ptrdiff_t runOf(Class kind, const wchar_t* text)
{
    ptrdiff_t n = 0;
    switch (kind) {
    case Class::NotCommaOrClose:
        while (text[n] != 0 && text[n] != L',' && text[n] != L'>') {
            ++n;
        }
        return n;
    case Class::NotClose:
        while (text[n] != 0 && text[n] != L'>') {
            ++n;
        }
        return n;
    case Class::Styles:
        while (text[n] == L'B' || text[n] == L'I' || text[n] == L'S') {
            ++n;
        }
        return n;
    case Class::SignedNumber:
    case Class::SizeNumber:
    case Class::StarNumber:
    case Class::Number: {
        // Example: SizeNumber on "+12,..." takes the '+' and then "12", giving 3. A lone sign with
        // no digit or point after it gives -1. Digits and points are taken in any order.
        const wchar_t* signs = kind == Class::SignedNumber ? L"+-"
                               : kind == Class::SizeNumber ? L"*+-"
                               : kind == Class::StarNumber ? L"*"
                                                           : L"";
        // The zero test is needed because wcschr also finds the terminator of signs, so a string
        // end would otherwise count as a sign.
        if (text[0] != 0 && std::wcschr(signs, text[0]) != nullptr) {
            ++n;
        }
        const ptrdiff_t start = n;
        while (isDigitOrPoint(text[n])) {
            ++n;
        }
        return n > start ? n : -1;
    }
    }
    return -1;
}

// Groups from index on, at text; on success sets the groups and returns the end after '>'.
const wchar_t* matchFrom(const Group* groups, size_t count, size_t index, const wchar_t* text, Match& match)
{
    // After the last group, the tag must close right at this point.
    if (index == count) {
        return *text == L'>' ? text + 1 : nullptr;
    }
    const Group& group = groups[index];
    const wchar_t* start = text;
    if (group.separator == 0 || *start == group.separator) {
        if (group.separator != 0) {
            ++start;
        }
        const ptrdiff_t n = runOf(group.kind, start);
        if (n >= 0) {
            // This group's text is stored only once the rest of the tag has matched. An empty run
            // still counts as present, so "<#,red>" stores an empty first group rather than an
            // absent one.
            if (const wchar_t* end = matchFrom(groups, count, index + 1, start + n, match)) {
                match.groups[index] = std::wstring(start, size_t(n));
                return end;
            }
        }
    }
    if (!group.optional) {
        return nullptr;
    }
    // Marks the group absent when it is skipped.
    match.groups[index].reset();
    return matchFrom(groups, count, index + 1, text, match);
}

} // namespace

std::optional<Match> scan(const wchar_t* text)
{
    static constexpr Group colour[] = {{0, Class::NotCommaOrClose, true}, {L',', Class::NotCommaOrClose, true}};
    static constexpr Group font[] = {{0, Class::NotClose, true}};
    static constexpr Group size[] = {{0, Class::SizeNumber, true},
                                     {L',', Class::NotCommaOrClose, true},
                                     {L',', Class::Styles, true},
                                     {L',', Class::Number, true}};
    static constexpr Group position[] = {
        {0, Class::SignedNumber, true}, {L',', Class::SignedNumber, true}, {L',', Class::SignedNumber, true}};
    static constexpr Group rate[] = {{0, Class::Number, true}};
    // "<w>" must carry a number, while "<c>" also matches with no group.
    static constexpr Group wait[] = {{0, Class::StarNumber, false}};
    static constexpr Group clear[] = {{0, Class::StarNumber, true}};

    if (text == nullptr || text[0] != L'<') {
        return std::nullopt;
    }
    const Group* groups = nullptr;
    size_t count = 0;
    switch (text[1]) {
    case L'#':
        groups = colour;
        count = std::size(colour);
        break;
    case L'@':
        groups = font;
        count = std::size(font);
        break;
    case L's':
        groups = size;
        count = std::size(size);
        break;
    case L'p':
        groups = position;
        count = std::size(position);
        break;
    case L'r':
        groups = rate;
        count = std::size(rate);
        break;
    case L'w':
        groups = wait;
        count = std::size(wait);
        break;
    case L'c':
        groups = clear;
        count = std::size(clear);
        break;
    default:
        return std::nullopt;
    }
    Match match;
    match.kind = text[1];
    const wchar_t* end = matchFrom(groups, count, 0, text + 2, match);
    if (end == nullptr) {
        return std::nullopt;
    }
    // The length runs from '<' through '>'. For example, "<r2.5>" gives 6.
    match.length = size_t(end - text);
    return match;
}

} // namespace Media::TextTag
