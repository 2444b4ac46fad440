/*
 * Checks the DPI scaling of layout and font entries given as text, including the inputs that must
 * come back unchanged.
 */
#include "setting/DpiScale.h"

#include <gtest/gtest.h>

using namespace Setting::DpiScale;

TEST(DpiScale, LayoutEntriesScaleWithHalvesAwayFromZeroAndAFloorOfOne)
{
    struct Case {
        const char* text;
        float scale;
        const char* expected;
    };
    // Results of zero or below, from 0 and -4, become 1; " 12px" still parses as 12, so a leading
    // space and trailing text are accepted.
    const Case cases[] = {
        {"5", 1.5f, "8"},                                            // 7.5
        {"0", 1.5f, "1"},                                            // pixel sizes never vanish
        {"-4", 1.5f, "1"},                                           //
        {"24", 1.25f, "30"},   {"22", 1.75f, "39"},                  // 38.5
        {" 12px", 2.0f, "24"}, {"abc", 1.5f, "abc"},                 // not a number: unchanged
        {"", 1.5f, ""},        {"99999999999", 1.5f, "99999999999"}, // out of range: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleLayoutEntry(c.text, c.scale), c.expected) << c.text << " x " << c.scale;
    }
}

TEST(DpiScale, FontEntriesScaleTheSizeAndKeepOnlyTheFamily)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // At 1.5, 9 gives 13.5, which rounds to 14; text after the family is dropped, an empty family
    // keeps its comma, and text without a leading number is left as it is.
    const Case cases[] = {
        {"9,Yu Gothic UI", "14,Yu Gothic UI"},
        {"12", "18"},
        {"9,Meiryo,extra", "14,Meiryo"},
        {"9,", "14,"},
        {"Meiryo", "Meiryo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleFontEntry(c.text, 1.5f), c.expected) << c.text;
    }
}
