/*
 * Checks the text-to-number readers. parseInt and parseDouble return the leading number or throw
 * System::Exception carrying the standard conversion's message, and tryParseInt gives no value
 * exactly where parseInt throws. The outcome helper folds a value or an error into one string, so
 * each case table lists both kinds side by side.
 */
#include "effect/item/NumberText.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The value, or the exception's text, as the section readers log them.
template <typename Parse> std::string outcome(Parse parse, const std::string& text)
{
    try {
        // std::to_string prints doubles with six decimals, which is why the double cases expect
        // texts like "2.500000".
        return "value " + std::to_string(parse(text));
    } catch (const System::Exception& error) {
        return std::string("error: ") + error.what();
    }
}

} // namespace

TEST(NumberText, IntTextsGiveTheValueOrTheStandardConversionsError)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Leading blanks and trailing text are accepted. "0x" reads as 0 because base-10 reading stops
    // at the x, and the int bounds mark where out of range begins.
    const Case cases[] = {
        {"12px", "value 12"},
        {" -7", "value -7"},
        {"-2147483648", "value -2147483648"},
        {"2147483648", "error: stoi argument out of range"},
        {"-99999999999999999999", "error: stoi argument out of range"},
        {"", "error: invalid stoi argument"},
        {"x1", "error: invalid stoi argument"},
        {"nan", "error: invalid stoi argument"},
        {"-", "error: invalid stoi argument"},
        {";", "error: invalid stoi argument"},
        {"]", "error: invalid stoi argument"},
        {"0x", "value 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome([](const std::string& t) { return Effect::parseInt(t); }, c.text), c.expected) << c.text;
        // The fallback readers take exactly the texts parseInt takes.
        const std::optional<int> tried = Effect::tryParseInt(c.text);
        // An empty string stands for no value, so every error case expects empty here.
        EXPECT_EQ(tried ? "value " + std::to_string(*tried) : std::string(),
                  c.expected.starts_with("value ") ? c.expected : "")
            << c.text;
    }
}

TEST(NumberText, DoubleTextsRejectNonFiniteNumbers)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // nan and inf spellings are rejected as invalid even though std::stod reads them, while
    // underflow keeps the out of range message.
    const Case cases[] = {
        {"2.5xyz", "value 2.500000"},
        {"-1e3", "value -1000.000000"},
        {"nan", "error: invalid stod argument"},
        {"inf", "error: invalid stod argument"},
        {"1e999", "error: invalid stod argument"}, // overflows to infinity
        {"1e-400", "error: stod argument out of range"},
        {"", "error: invalid stod argument"},
        {".", "error: invalid stod argument"},
        {"-", "error: invalid stod argument"},
        {";", "error: invalid stod argument"},
        {"]", "error: invalid stod argument"},
        {"-inf", "error: invalid stod argument"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome([](const std::string& t) { return Effect::parseDouble(t); }, c.text), c.expected) << c.text;
    }
}
