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
