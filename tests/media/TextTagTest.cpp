/*
 * Checks Media::TextTag::scan against a table of tag strings: for each, whether it matches, how
 * many characters the tag spans, the tag letter, and four capture groups. A group the tag form
 * does not reach is compared as nullopt, while a group that matched nothing is an empty string, so
 * the table tells the two apart. A second test feeds an unclosed font tag of over a million
 * characters and expects no match.
 */
#include "media/TextTag.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Groups = std::array<std::optional<std::wstring>, 4>;
const std::nullopt_t none = std::nullopt;

// Rows with matches false leave length and groups at their defaults; the loop skips those rows
// before comparing either.
struct TagCase {
    const wchar_t* text;
    bool matches;
    size_t length;
    Groups groups;
};

const TagCase tagCases[] = {
    {L"<#ff0000>x", true, 9, {L"ff0000", none, none, none}},
    {L"<#ff0000,00ff00>", true, 16, {L"ff0000", L"00ff00", none, none}},
    {L"<#>", true, 3, {L"", none, none, none}},
    {L"<#,red>", true, 7, {L"", L"red", none, none}},
    {L"<#a,b,c>", false, 0, {}},
    {L"<@DejaVu Sans>", true, 14, {L"DejaVu Sans", none, none, none}},
    {L"<@>", true, 3, {L"", none, none, none}},
    {L"<@no end", false, 0, {}},
    {L"<s*2>", true, 5, {L"*2", none, none, none}},
    {L"<s>", true, 3, {none, none, none, none}},
    // The font group takes "BI" here, as the regular expression's first choice would.
    {L"<s10,BI>", true, 8, {L"10", L"BI", none, none}},
    {L"<s,,BI>", true, 7, {none, L"", L"BI", none}},
    {L"<s,,,>", false, 0, {}},
    {L"<s,,BI,5>", true, 9, {none, L"", L"BI", L"5"}},
    // Without a style group the width follows the font directly.
    {L"<s,BI,5>", true, 8, {none, L"BI", none, L"5"}},
    {L"<s.>", true, 4, {L".", none, none, none}},
    {L"<sx>", false, 0, {}},
    {L"<p10,20>", true, 8, {L"10", L"20", none, none}},
    {L"<p+5,-0,3>", true, 10, {L"+5", L"-0", L"3", none}},
    {L"<p10>", true, 5, {L"10", none, none, none}},
    {L"<r>", true, 3, {none, none, none, none}},
    {L"<r4.5>", true, 6, {L"4.5", none, none, none}},
    {L"<w>", false, 0, {}},
    {L"<w*0.5>", true, 7, {L"*0.5", none, none, none}},
    {L"<c>", true, 3, {none, none, none, none}},
    {L"<c1>", true, 4, {L"1", none, none, none}},
    {L"<x>", false, 0, {}},
    {L"<", false, 0, {}},
};

} // namespace

TEST(TextTagTest, ScansTheTagForms)
{
    for (const TagCase& c : tagCases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)));
        const auto match = Media::TextTag::scan(c.text);
        ASSERT_EQ(match.has_value(), c.matches);
        if (!match) {
            continue;
        }
        // The kind is the character after the opening bracket, and length stops at the closing
        // bracket: for "<#ff0000>x" it is 9, leaving the trailing x out.
        EXPECT_EQ(match->kind, c.text[1]);
        EXPECT_EQ(match->length, c.length);
        EXPECT_EQ(match->groups, c.groups);
    }
}

TEST(TextTagTest, LongTextWithoutCloseIsScannedInOnePass)
{
    std::wstring text = L"<@" + std::wstring(1 << 20, L'a');
    EXPECT_FALSE(Media::TextTag::scan(text.c_str()).has_value());
}
