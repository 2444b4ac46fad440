/*
 * Tests the pure helpers for the angle-bracket tags of text objects. findTag locates the tag
 * around an index, and findTagField picks the comma-separated field under the caret.
 * adjustTagNumbers steps a signed field in place, and the position and size inserts wrap a
 * selection in paired tags or step tags already there. insertTagText inserts a tag and selects its
 * parameter, and parseWordList reads a word file into entries. TagEditState carries the text, the
 * selection, the caret and the anchor, and the insert functions update all four.
 */
#include "component/text/TextTagEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ComponentTest {
namespace {

using Component::TagEditState;

struct FindCase {
    const wchar_t* text;
    int index;
    int start;
    int end;
};

TEST(TextTagEditTest, FindTagTakesTheRunBetweenTheNearestBrackets)
{
    // A tag runs from the nearest "<" before the index to the next ">", either bracket included.
    // It is not found if a line break or another "<" comes first going forward, or a ">" comes
    // first going back. An index at the text's end or below 0 finds nothing.
    const FindCase cases[] = {
        {L"a<p1,2>b", 3, 1, 6},   // inside
        {L"a<p1,2>b", 1, 1, 6},   // on the "<"
        {L"a<p1,2>b", 6, 1, 6},   // on the ">"
        {L"a<p1,2>b", 0, -1, -1}, // before it
        {L"a<p1,2>b", 7, -1, -1}, // after it
        {L"<a<b>", 1, -1, -1},    // a second "<" ends the forward scan
        {L"<a<b>", 3, 2, 4},      // the nearer "<" wins
        {L"<a\nb>", 3, -1, -1},   // a line break inside
        {L"<ab", 1, -1, -1},      // never closed
        {L"ab>", 1, -1, -1},      // never opened
        {L"<a>b>", 3, -1, -1},    // a ">" before the index that is not the index
        {L"", 0, -1, -1},           {L"<>", 0, 0, 1}, {L"<#ff0000>", 9, -1, -1}, // the text's end
        {L"<#ff0000>", -1, -1, -1},
    };
    for (const FindCase& c : cases) {
        const auto tag = Component::findTag(c.text, c.index);
        if (c.start < 0) {
            EXPECT_FALSE(tag) << testing::PrintToString(std::wstring(c.text)) << " at " << c.index;
        } else {
            ASSERT_TRUE(tag) << testing::PrintToString(std::wstring(c.text)) << " at " << c.index;
            EXPECT_EQ(tag->start, c.start);
            EXPECT_EQ(tag->end, c.end);
        }
    }
}

struct AdjustCase {
    const wchar_t* text;
    wchar_t letter;
    int field;
    int delta;
    int index;
    const wchar_t* result;
};

TEST(TextTagEditTest, AdjustTagNumbersStepsSignedFields)
{
    // Each row gives the tag letter, the field number, the delta and an index inside the tag. Only
    // fields with an explicit sign change, and zero is written as +0. The whole field is
    // rewritten, so "+9px" becomes "+10". If the number or the sum overflows int, the text stays
    // as it was.
    const AdjustCase cases[] = {
        {L"<p+1,+0>", L'p', 0, 1, 3, L"<p+2,+0>"},
        {L"<p+1,+0>", L'p', 1, -3, 3, L"<p+1,-3>"},
        {L"<p-1,+0>", L'p', 0, 1, 7, L"<p+0,+0>"}, // zero with a plus sign
        {L"<s+1>", L's', 0, -1, 0, L"<s+0>"},
        {L"<p+5>", L'p', 1, 2, 2, L"<p+7>"},                      // one field takes the y change
        {L"<p10,+0>", L'p', 0, 1, 2, L"<p10,+0>"},                // no sign: left alone
        {L"<p+1,+0>", L's', 0, 1, 3, L"<p+1,+0>"},                // another letter
        {L"<p+x,+0>", L'p', 0, 1, 3, L"<p+x,+0>"},                // no digits
        {L"<p+9px>", L'p', 0, 1, 3, L"<p+10>"},                   // the whole field is replaced
        {L"<p+2147483647>", L'p', 0, 1, 3, L"<p+2147483647>"},    // overflow of the sum
        {L"<p+99999999999>", L'p', 0, -1, 3, L"<p+99999999999>"}, // overflow of the number
        {L"<p-2147483647>", L'p', 0, -1, 3, L"<p-2147483648>"},
        {L"<p+1,>", L'p', 1, 1, 3, L"<p+2>"}, // a "," at the end belongs to the last field
        {L"<p>", L'p', 0, 1, 1, L"<p>"},
        {L"a<p+1>", L'p', 0, 1, 0, L"a<p+1>"}, // no tag at the index
    };
    for (const AdjustCase& c : cases) {
        std::wstring text = c.text;
        const int change = Component::adjustTagNumbers(text, c.letter, c.field, c.delta, c.index);
        EXPECT_EQ(text, c.result) << testing::PrintToString(std::wstring(c.text));
        // The return value is the change in length: "<p+9px>" to "<p+10>" gives -1.
        EXPECT_EQ(change, static_cast<int>(text.size()) - static_cast<int>(std::wstring(c.text).size()));
    }
}

TagEditState selected(const wchar_t* text, int start, int end)
{
    return {text, start, end, end, start};
}

struct WrapStep {
    enum Kind { Position, Size } kind;
    int a;
    int b;
};

struct WrapCase {
    const wchar_t* text;
    int start;
    int end;
    std::vector<WrapStep> steps;
    const wchar_t* result;
    const wchar_t* covered;
};

TEST(TextTagEditTest, PositionAndSizeKeysWrapTheSelectionAndReuseTheirTags)
{
    // A first press wraps the selection in an opening tag and a negated closing one. Further
    // presses step both tags, so opposite steps meet at +0. The selection stays on the original
    // text in every case.
    const WrapCase cases[] = {
        {L"abc", 0, 3, {{WrapStep::Position, 1, 0}}, L"<p+1,+0>abc<p-1,+0>", L"abc"},
        {L"abc", 0, 3, {{WrapStep::Position, 1, 0}, {WrapStep::Position, 1, 0}}, L"<p+2,+0>abc<p-2,+0>", L"abc"},
        {L"xabcx", 1, 4, {{WrapStep::Position, 0, -1}, {WrapStep::Position, -1, 0}}, L"x<p-1,-1>abc<p+1,+1>x", L"abc"},
        {L"abc", 0, 3, {{WrapStep::Size, 1, 0}}, L"<s+1>abc<s-1>", L"abc"},
        {L"abc", 0, 3, {{WrapStep::Size, 1, 0}, {WrapStep::Size, -1, 0}}, L"<s+0>abc<s+0>", L"abc"},
        // Tags of another letter around the selection are not reused.
        {L"<s+1>abc<s-1>", 5, 8, {{WrapStep::Position, 0, 1}}, L"<s+1><p+0,+1>abc<p+0,-1><s-1>", L"abc"},
        // A number that does not parse stays; the wrapping still happens.
        {L"<px,+0>ab<p+0,+0>", 7, 9, {{WrapStep::Position, 1, 0}}, L"<px,+0>ab<p-1,+0>", L"ab"},
        // Nothing without a selection.
        {L"abc", 1, 1, {{WrapStep::Position, 1, 0}}, L"abc", L""},
    };
    for (const WrapCase& c : cases) {
        TagEditState state = selected(c.text, c.start, c.end);
        for (const WrapStep& step : c.steps) {
            if (step.kind == WrapStep::Position) {
                Component::insertPositionTag(state, step.a, step.b);
            } else {
                Component::insertSizeTag(state, step.a);
            }
        }
        EXPECT_EQ(state.text, c.result) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(state.text.substr(state.selectStart, state.selectEnd - state.selectStart), c.covered);
        EXPECT_EQ(state.caret, state.selectEnd);
        EXPECT_EQ(state.anchor, state.selectStart);
    }
}

struct InsertCase {
    TagEditState before;
    const wchar_t* text;
    const wchar_t* closing;
    const wchar_t* result;
    const wchar_t* selection;
};

TEST(TextTagEditTest, InsertedTagsSelectTheirParameters)
{
    // With a selection, the text goes before it and the closing text after it; without one, both
    // are inserted at the caret. A recognised tag selects its parameter after "<#" or the letter,
    // which is empty for "<s>". Other text is selected whole.
    const InsertCase cases[] = {
        {selected(L"red", 0, 3), L"<#ff0000>", L"<#>", L"<#ff0000>red<#>", L"ff0000"},
        {selected(L"red", 3, 3), L"<#ff0000>", L"<#>", L"red<#ff0000>", L"ff0000"},
        {selected(L"ab", 1, 1), L"<s>", L"", L"a<s>b", L""},
        {selected(L"ab", 0, 1), L"hello", L"!", L"helloa!b", L"hello"},
        {selected(L"ab", 2, 2), L"x\ny", L"", L"abx\ny", L"x\ny"},
        // A line break inside is no tag to the pattern.
        {selected(L"", 0, 0), L"<#a\nb>", L"", L"<#a\nb>", L"<#a\nb>"},
    };
    for (const InsertCase& c : cases) {
        TagEditState state = c.before;
        Component::insertTagText(state, c.text, c.closing);
        EXPECT_EQ(state.text, c.result);
        EXPECT_EQ(state.text.substr(state.selectStart, state.selectEnd - state.selectStart), c.selection)
            << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(state.caret, state.selectStart);
    }
}

struct FieldCase {
    const wchar_t* text;
    int caret;
    int number;
    const wchar_t* field;
};

TEST(TextTagEditTest, TheCaretsFieldRunsBetweenCommas)
{
    // A field is the comma-separated run inside the tag after its letter. A caret on a comma
    // belongs to the next field, and "<@>" has one empty field, number 0.
    const FieldCase cases[] = {
        {L"<#ff0000,00ff00>", 4, 0, L"ff0000"},
        {L"<#ff0000,00ff00>", 11, 1, L"00ff00"},
        {L"<#ff0000,00ff00>", 8, 1, L"00ff00"}, // on the comma: the next field
        {L"<#a,b,c>", 6, 2, L"c"},
        {L"<s40,Arial,B>", 6, 1, L"Arial"},
        {L"<@>", 1, 0, L""},
    };
    for (const FieldCase& c : cases) {
        const std::wstring text = c.text;
        const auto tag = Component::findTag(text, c.caret);
        ASSERT_TRUE(tag) << testing::PrintToString(text);
        const Component::TagField field = Component::findTagField(text, *tag, c.caret);
        EXPECT_EQ(field.number, c.number) << testing::PrintToString(text) << " at " << c.caret;
        EXPECT_EQ(text.substr(field.start, field.end - field.start), c.field);
    }
}

TEST(TextTagEditTest, WordFileLinesBecomeEntries)
{
    // Lines are split on "|" into label, text and second text. Comment lines starting with ";",
    // blank lines and lines with one field are skipped, and fields after the third are dropped.
    // Both line ends work, trailing carriage returns are stripped and spaces are kept. "\n"
    // becomes a line break in the texts but not in the label. A last line without a line end still
    // counts.
    const std::string file = "; comment|x|y\r\n"
                             "\r\n"
                             "\xe8\x89\xb2|<#ff0000>|<#>\r\n"
                             "break\\n label|a\\nb\n"
                             "only one field\n"
                             "four|a|b|c\n"
                             "|empty label|\n"
                             " spaced | t \r\r\n"
                             "last|no line end";
    const auto list = Component::parseWordList(file);
    const std::vector<Component::WordItem> expected = {
        {L"色", L"<#ff0000>", L"<#>"}, {L"break\\n label", L"a\nb", L""}, {L"four", L"a", L"b"},
        {L"", L"empty label", L""},    {L" spaced ", L" t ", L""},        {L"last", L"no line end", L""},
    };
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].label, expected[i].label) << i;
        EXPECT_EQ(list[i].text, expected[i].text) << i;
        EXPECT_EQ(list[i].text2, expected[i].text2) << i;
    }
    EXPECT_TRUE(Component::parseWordList("").empty());
    // A long run of empty lines gives no entries.
    EXPECT_TRUE(Component::parseWordList(std::string(100000, '\n')).empty());
}

} // namespace
} // namespace ComponentTest
