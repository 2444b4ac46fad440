#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace Media::TextTag {

// One inline control tag matched at a '<': its letter, up to four groups (a group left out is
// an empty optional; one that matched nothing is an empty string) and the characters the whole tag takes, '<' included.
// Scanned by hand so that long texts cost one pass and no regular-expression stack.
struct Match {
    wchar_t kind = 0;
    std::array<std::optional<std::wstring>, 4> groups;
    size_t length = 0;
};

// text points at '<'; nothing for text that is not a tag. The forms:
//   <#fill,decoration>  <@font>  <s size,font,BIS,width>  <p x,y,z>  <r rate>  <w [*]wait>  <c [*]wait>
std::optional<Match> scan(const wchar_t* text);

} // namespace Media::TextTag
