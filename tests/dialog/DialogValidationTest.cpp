/*
 * Table-driven checks of the dialog validation functions. They cover which characters a name
 * refuses, how a folder label splits on backslashes and which move amounts are accepted. They also
 * cover how integer and floating-point text parses with leading spaces, trailing letters and
 * overflow. Each failing case streams its input, converted to UTF-8, into the failure message.
 */
#include "dialog/DialogValidation.h"

#include "system/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>

using namespace Dialog::Validation;

TEST(DialogValidation, NamesRefuseSeparatorsAndMarkup)
{
    const struct {
        const wchar_t* value;
        bool forbidden;
    } cases[] = {
        {L"", false},   {L"my_name-1", false}, {L"名前", false}, {L"a.b", true}, {L"a\\b", true}, {L"a/b", true},
        {L"a:b", true}, {L"a*", true},         {L"a?", true},    {L"a\"", true}, {L"a'", true},   {L"<a>", true},
        {L"a|b", true}, {L"50%", true},        {L"a=b", true},   {L"a,b", true},
    };
    for (const auto& c : cases) {
        // The UTF-8 conversion is only for the failure message, so the non-ASCII case prints
        // readably.
        EXPECT_EQ(hasForbiddenNameCharacter(c.value), c.forbidden) << System::wideToUtf8(c.value);
    }
}

TEST(DialogValidation, FolderLabelsAreNamesJoinedBySingleBackslashes)
{
    const struct {
        const wchar_t* value;
        LabelResult result;
    } cases[] = {
        {L"", LabelResult::valid},
        {L"effects\\blur", LabelResult::valid},
        {L"\\effects", LabelResult::badFormat},
        {L"effects\\", LabelResult::badFormat},
        {L"effects\\\\blur", LabelResult::badFormat},
        {L"effects\\blur.v2", LabelResult::forbiddenCharacter},
        {L"a:b", LabelResult::forbiddenCharacter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkFolderLabel(c.value), c.result) << static_cast<int>(c.result);
    }
}

TEST(DialogValidation, MoveAmountsAreSecondsOrFrames)
{
    for (const wchar_t* valid : {L"5f", L"30", L"1.5", L"0", L"12.25"}) {
        EXPECT_TRUE(isMoveAmount(valid)) << System::wideToUtf8(valid);
    }
    // A trailing f marks a frame count and may only follow a whole number, so 5f passes and 1.5f
    // fails. A leading dot, a sign, an inner space, a second dot and empty text also fail.
    for (const wchar_t* invalid : {L"f", L"1.5f", L"1..5", L"", L".5", L"-1", L"5 f", L"1.5.2"}) {
        EXPECT_FALSE(isMoveAmount(invalid)) << System::wideToUtf8(invalid);
    }
}

TEST(DialogValidation, IntegersNeedADigitAndMustFit)
{
    const struct {
        const wchar_t* text;
        std::optional<int> value;
    } cases[] = {
        {L"12", 12},
        {L"12abc", 12},
        {L"  -7", -7},
        {L"+3", 3},
        {L"", std::nullopt},
        {L"abc", std::nullopt},
        {L"-", std::nullopt},
        {L"2147483647", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"2147483648", std::nullopt},
        {L"99999999999999999999", std::nullopt},
    };
    // Parsing stops at the first non-digit, so 12abc gives 12. It skips leading spaces and takes a
    // sign. A lone sign gives nullopt, and so does a value past the int range such as 2147483648,
    // rather than wrapping.
    for (const auto& c : cases) {
        EXPECT_EQ(parseInteger(c.text), c.value) << System::wideToUtf8(c.text);
    }
}

TEST(DialogValidation, NumbersIgnoreSurroundingSpacesAndRefuseOverflow)
{
    EXPECT_EQ(parseNumber(L" 29.97 "), 29.97);
    EXPECT_EQ(parseNumber(L"1e4"), 10000.0);
    EXPECT_EQ(parseNumber(L"0.5x"), 0.5);
    EXPECT_EQ(parseNumber(L"   "), std::nullopt);
    EXPECT_EQ(parseNumber(L"abc"), std::nullopt);
    // 1e999 exceeds the double range and is refused rather than returned as infinity.
    EXPECT_EQ(parseNumber(L"1e999"), std::nullopt);
    // A NaN, where the parser takes it, never lies within a range.
    const std::optional<double> nan = parseNumber(L"nan");
    // Either outcome passes; the test only forbids an ordinary number for this text.
    EXPECT_TRUE(!nan || std::isnan(*nan));
}
