/*
 * Checks the System text helpers, one behaviour per test, mostly through tables of cases run in a
 * loop with the input streamed into any failure message. The areas covered are logical comparison,
 * repeated replacement, brace placeholders, splitting and joining, trimming, number texts and time
 * codes. The string-editing helpers change their argument in place, so every row copies its input
 * into a fresh std::wstring first and rows stay independent.
 */
#include "system/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Text, CompareLogicalIgnoresWidthCaseKanaAndComparesDigitsByValue)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    // Literals are split where the next character is a hex digit: written as one literal, "\xFF21"
    // followed by "1" would be read as the single escape \xFF211, so the adjacent literals keep
    // the escape to its four digits.
    const Case cases[] = {
        {L"\xFF21"
         L"1",
         L"a1", 0}, // full-width A
        {L"x9", L"x10", -1},
        {L"file10", L"file2", 1},
        {L"File2", L"file2", 0},
        {L"\x30AB", L"\x304B", 0}, // katakana and hiragana KA
        {L"a-b", L"ab", 0},
        {L"abc", L"abd", -1},
        {L"", L"", 0},
    };
    // The expected values are exactly -1, 0 or 1, so the sign itself is checked; "x9" against
    // "x10" gives -1 because 9 < 10 as numbers, even though '9' > '1' as characters.
    for (const Case& c : cases) {
        EXPECT_EQ(System::compareLogical(c.a, c.b), c.expected) << c.a << L" / " << c.b;
    }
    // An empty argument sorts before any non-empty text.
    EXPECT_EQ(System::compareLogical({}, L"a"), -1);
}

TEST(Text, ReplaceAllResumesAfterTheReplacement)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* search;
        const wchar_t* replacement;
        const wchar_t* expected;
    };
    // "aaa" with "a" replaced by "aa" gives six a's only because the search resumes after each
    // inserted "aa"; rescanning the insertion would keep finding a new "a". An empty text, or one
    // without the search text, comes back unchanged.
    const Case cases[] = {
        {L"aaa", L"a", L"aa", L"aaaaaa"}, {L"a-b-c", L"-", L"", L"abc"}, {L"abab", L"ab", L"x", L"xx"},
        {L"none", L"z", L"y", L"none"},   {L"", L"z", L"y", L""},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        System::replaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(Text, ReplaceBraceVariableAsksForEachPlaceholderAndNeverRescans)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
        std::vector<std::wstring> asked;
    };
    // asked records every name passed to the callback, in order, so a repeated placeholder is
    // asked for twice and text that is not a placeholder asks nothing; a name holding a line break
    // is left as written while later placeholders are still replaced.
    const Case cases[] = {
        {L"{SceneName} at {CurrentTime}", L"<SceneName> at <CurrentTime>", {L"SceneName", L"CurrentTime"}},
        {L"{a}{a}", L"<a><a>", {L"a", L"a"}},
        {L"{}", L"{}", {}},
        {L"{}}", L"<}>", {L"}"}},       // at least one character, then the first "}"
        {L"{a{b}", L"<a{b>", {L"a{b"}}, // the leftmost "{" wins
        {L"{line\nbreak} {x}", L"{line\nbreak} <x>", {L"x"}},
        {L"{open", L"{open", {}},
        {L"{loop}", L"<{loop}>", {L"loop"}}, // inserted texts are not searched again
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        std::vector<std::wstring> asked;
        System::replaceBraceVariable(text, [&](const std::wstring& name) {
            asked.push_back(name);
            // Answering "loop" with a text that itself holds "{loop}" shows there is a single
            // pass, because the expected output has exactly one replacement.
            return name == L"loop" ? L"<{loop}>" : L"<" + name + L">";
        });
        EXPECT_EQ(text, c.expected) << c.text;
        EXPECT_EQ(asked, c.asked) << c.text;
    }
}

TEST(Text, SplitsKeepEmptyPieces)
{
    using Pieces = std::vector<std::wstring>;
    // n separators give n + 1 pieces: "a;b;" gives three, "" gives one empty piece and ";;" gives
    // three empty ones.
    EXPECT_EQ(System::splitWideString(L"a;b;", L';'), (Pieces{L"a", L"b", L""}));
    EXPECT_EQ(System::splitWideString(L"", L';'), (Pieces{L""}));
    EXPECT_EQ(System::splitWideString(L";;", L';'), (Pieces{L"", L"", L""}));
    EXPECT_EQ(System::splitWideString(L"one", L';'), (Pieces{L"one"}));

    using NarrowPieces = std::vector<std::string>;
    // The narrow versions keep empty pieces the same way, and a leading minus stays part of its
    // piece.
    EXPECT_EQ(System::splitByComma("16,-16"), (NarrowPieces{"16", "-16"}));
    EXPECT_EQ(System::splitByComma(",x,"), (NarrowPieces{"", "x", ""}));
    EXPECT_EQ(System::splitString("a|b", '|'), (NarrowPieces{"a", "b"}));
}

TEST(Text, JoinPutsTheSeparatorBeforeEveryElement)
{
    // The start text comes first and each element follows its own separator, so an empty list
    // gives just the start text and a single empty element still adds "|".
    EXPECT_EQ(System::joinWideString({L"a", L"b"}, L"start", L','), L"start,a,b");
    EXPECT_EQ(System::joinWideString({}, L"start", L','), L"start");
    EXPECT_EQ(System::joinWideString({L""}, L"", L'|'), L"|");
}

TEST(Text, TrimSpaceRemovesOnlyAsciiSpaces)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // The literal is split for the same reason as above: 'a' is a hex digit, so "\x3000" and "a"
    // are kept apart to stop the letter joining the ideographic space escape.
    const Case cases[] = {
        {L"   ", L""},
        {L"\tx", L"\tx"},
        {L"  a b  ", L"a b"},
        {L"\x3000"
         L"a",
         L"\x3000"
         L"a"}, // full-width space stays
        {L"", L""},
    };
    // Only U+0020 is removed, and only from both ends: a leading tab or U+3000 stays, inner spaces
    // stay, and text made only of spaces becomes empty.
    for (const Case& c : cases) {
        std::wstring text = c.text;
        System::trimSpace(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(Text, NumberTextsDropNeedlessZeros)
{
    struct TrimCase {
        const char* text;
        const char* expected;
    };
    // Only zeros after a decimal point go, and the point goes too when nothing is left after it:
    // "100" keeps its zeros, "10.0" becomes "10" and ".0" becomes empty.
    const TrimCase trims[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"10.0", "10"}, {".0", ""}};
    for (const TrimCase& c : trims) {
        std::string text = c.text;
        System::trimDecimalZero(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }

    struct NumberCase {
        double value;
        const wchar_t* expected;
    };
    // Values print with at most six decimals, rounded and then trimmed: 0.1234567 becomes
    // 0.123457, and -0.0000001 rounds to zero but keeps its sign as "-0".
    const NumberCase numbers[] = {
        {1.5, L"1.5"}, {2, L"2"}, {0.1234567, L"0.123457"}, {-0.0000001, L"-0"}, {100, L"100"}, {-12.25, L"-12.25"},
    };
    for (const NumberCase& c : numbers) {
        EXPECT_EQ(System::toNumberString(c.value), c.expected) << c.value;
    }
}

TEST(Text, TimeCodesCutTheFraction)
{
    struct Case {
        double seconds;
        const wchar_t* second;
        const wchar_t* centisecond;
    };
    // The fraction is cut, not rounded: 3725.678 s is 1 h, 2 min and 5.678 s, giving 01:02:05 and
    // 01:02:05.67, and 59.999 stays in the same minute as 00:00:59.99. Hours grow past two digits
    // at 100 h, and a negative time gets a leading minus.
    const Case cases[] = {
        {3725.678, L"01:02:05", L"01:02:05.67"},
        {-0.5, L"-00:00:00", L"-00:00:00.50"},
        {0, L"00:00:00", L"00:00:00.00"},
        {100 * 3600 - 0.1, L"99:59:59", L"99:59:59.90"},
        {100 * 3600, L"100:00:00", L"100:00:00.00"},
        {59.999, L"00:00:59", L"00:00:59.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(System::formatTimeSecond(c.seconds), c.second) << c.seconds;
        EXPECT_EQ(System::formatTimeCentisecond(c.seconds), c.centisecond) << c.seconds;
    }
}
