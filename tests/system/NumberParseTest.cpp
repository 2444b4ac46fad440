/*
 * Checks the System::NumberParse functions that read the leading number of a narrow or wide text
 * into a NumberResult with an error kind, a value and ok(). For int, double and float the same
 * text is also parsed widened character by character, and both forms must agree. An int overflow
 * gives 0 with outOfRange rather than a clamped limit, while doubles and floats give a signed
 * infinity or a near-zero value with outOfRange.
 */
#include "system/NumberParse.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

using System::NumberError;

TEST(NumberParse, IntsReadTheLeadingNumberWithinTheIntRange)
{
    struct Case {
        std::string text;
        NumberError error;
        int value;
    };
    // Reading is base 10 and stops at the first non-digit, so "12.9" gives 12, "1e3" gives 1 and
    // "0x10" gives 0; nan and inf are no numbers for ints.
    const Case cases[] = {
        {"0", NumberError::none, 0},
        {"-2147483648", NumberError::none, INT_MIN},
        {"2147483647", NumberError::none, INT_MAX},
        {"2147483648", NumberError::outOfRange, 0}, // 2^31
        {"-2147483649", NumberError::outOfRange, 0},
        {"99999999999999999999999", NumberError::outOfRange, 0},
        {"", NumberError::noNumber, 0},
        {"   ", NumberError::noNumber, 0},
        {"abc", NumberError::noNumber, 0},
        {"-", NumberError::noNumber, 0},
        {"nan", NumberError::noNumber, 0},
        {"inf", NumberError::noNumber, 0},
        {" -3xyz", NumberError::none, -3}, // leading blanks and trailing garbage as strtol
        {"+7", NumberError::none, 7},
        {"12.9", NumberError::none, 12},
        {"1e3", NumberError::none, 1},
        {"0x10", NumberError::none, 0},
        {"\t\n42", NumberError::none, 42},
        {std::string("5\0"
                     "9",
                     3),
         NumberError::none, 5},
        {std::string("\0"
                     "9",
                     2),
         NumberError::noNumber, 0}, // read up to the first NUL
    };
    for (const Case& c : cases) {
        const System::NumberResult<int> narrow = System::parseLeadingInt(c.text);
        EXPECT_EQ(narrow.error, c.error) << c.text;
        // ok() must agree with error on every row, failures included.
        EXPECT_EQ(narrow.ok(), c.error == NumberError::none) << c.text;
        EXPECT_EQ(narrow.value, c.value) << c.text;
        // Wide texts are read the same way (the edit boxes' texts).
        const std::wstring wide(c.text.begin(), c.text.end());
        const System::NumberResult<int> widened = System::parseLeadingInt(wide);
        EXPECT_EQ(widened.error, c.error) << c.text;
        EXPECT_EQ(widened.value, c.value) << c.text;
    }
}

TEST(NumberParse, DoublesReadAsStrtodAndReportOverflowAndUnderflow)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        NumberError error;
        double value; // NaN: a NaN is expected
    };
    // An exponent without digits is left unread, so "1e" gives 1, while "." and "e5" start with no
    // digits and give noNumber; int-sized values are read whole.
    const Case cases[] = {
        {"2.5", NumberError::none, 2.5},
        {"-0.125xyz", NumberError::none, -0.125},
        {" 1e3 ", NumberError::none, 1000.0},
        {"1e", NumberError::none, 1.0},
        {"2147483648", NumberError::none, 2147483648.0},
        {"-2147483648", NumberError::none, -2147483648.0},
        {"nan", NumberError::none, std::numeric_limits<double>::quiet_NaN()},
        {"inf", NumberError::none, infinity},
        {"-Infinity", NumberError::none, -infinity},
        {"1e999", NumberError::outOfRange, infinity},
        {"-1e999", NumberError::outOfRange, -infinity},
        {"", NumberError::noNumber, 0.0},
        {".", NumberError::noNumber, 0.0},
        {"e5", NumberError::noNumber, 0.0},
        {"--1", NumberError::noNumber, 0.0},
        {std::string("\0"
                     "1",
                     2),
         NumberError::noNumber, 0.0},
    };
    for (const Case& c : cases) {
        const std::wstring wide(c.text.begin(), c.text.end());
        for (const System::NumberResult<double>& parsed :
             {System::parseLeadingDouble(c.text), System::parseLeadingDouble(wide)}) {
            EXPECT_EQ(parsed.error, c.error) << c.text;
            // NaN never compares equal, so such rows only check that a NaN came back.
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(parsed.value)) << c.text;
            } else {
                EXPECT_EQ(parsed.value, c.value) << c.text;
            }
        }
    }
    // Too small to keep: out of range, the value near zero.
    const System::NumberResult<double> tiny = System::parseLeadingDouble(std::string_view("1e-400"));
    EXPECT_EQ(tiny.error, NumberError::outOfRange);
    EXPECT_LT(std::fabs(tiny.value), 1e-300);
}

TEST(NumberParse, FloatsReportWhatIsBeyondTheFloatRange)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::string text;
        NumberError error;
        float value; // NaN: a NaN is expected; out of range: only the sign and size class are checked
    };
    // 3.4e38 still fits under the float maximum of about 3.40e38; "0x" reads as its leading 0, and
    // "1e-50" is below the smallest float.
    const Case cases[] = {
        {"2.5", NumberError::none, 2.5f},
        {" -0.125]", NumberError::none, -0.125f},
        {"3.4e38", NumberError::none, 3.4e38f},
        {"1e39", NumberError::outOfRange, infinity}, // a double, yet beyond a float
        {"-1e39", NumberError::outOfRange, -infinity},
        {"1e999", NumberError::outOfRange, infinity},
        {"1e-50", NumberError::outOfRange, 0.0f},
        {"nan", NumberError::none, std::numeric_limits<float>::quiet_NaN()},
        {"inf", NumberError::none, infinity},
        {"", NumberError::noNumber, 0.0f},
        {"-", NumberError::noNumber, 0.0f},
        {";", NumberError::noNumber, 0.0f},
        {"0x", NumberError::none, 0.0f},
        {".", NumberError::noNumber, 0.0f},
    };
    for (const Case& c : cases) {
        const std::wstring wide(c.text.begin(), c.text.end());
        for (const System::NumberResult<float>& parsed :
             {System::parseLeadingFloat(c.text), System::parseLeadingFloat(wide)}) {
            EXPECT_EQ(parsed.error, c.error) << c.text;
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(parsed.value)) << c.text;
            } else if (c.error == NumberError::outOfRange && c.value == 0.0f) {
                EXPECT_LT(std::fabs(parsed.value), 1e-37f) << c.text;
            } else {
                EXPECT_EQ(parsed.value, c.value) << c.text;
            }
        }
    }
}

TEST(NumberParse, Int64sKeepTheWholeLongLongRange)
{
    struct Case {
        std::string text;
        NumberError error;
        long long value;
    };
    // The limit is LLONG_MAX; one above it is out of range with 0, and a slash ends the number, so
    // "7/8/9" gives 7 and "/2" gives noNumber.
    const Case cases[] = {
        {"2147483648", NumberError::none, 2147483648LL},
        {"-9223372036854775808", NumberError::none, LLONG_MIN},
        {"9223372036854775807", NumberError::none, LLONG_MAX},
        {"9223372036854775808", NumberError::outOfRange, 0},
        {"99999999999999999999999", NumberError::outOfRange, 0},
        {"-", NumberError::noNumber, 0},
        {"", NumberError::noNumber, 0},
        {"/2", NumberError::noNumber, 0},
        {"7/8/9", NumberError::none, 7},
    };
    for (const Case& c : cases) {
        const System::NumberResult<long long> parsed = System::parseLeadingInt64(c.text);
        EXPECT_EQ(parsed.error, c.error) << c.text;
        EXPECT_EQ(parsed.value, c.value) << c.text;
    }
}
