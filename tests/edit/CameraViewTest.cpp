/*
 * Checks CameraView's text form: fromString reads exactly six comma-separated numbers into values,
 * keeping the parts read before the first bad one, and toString writes them back so they read in
 * unchanged.
 */
#include "edit/CameraView.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(CameraViewTest, SixPartsAreReadUpToTheFirstThatIsNoNumber)
{
    using Values = std::array<double, 6>;
    const Values start{1, 2, 3, 4, 5, 6};
    const struct {
        const char* text;
        bool read;
        Values values;
    } cases[] = {
        {"10,20,30,40,50,60", true, {10, 20, 30, 40, 50, 60}},
        {"-1.5,0,-1024.000000,0,45,0", true, {-1.5, 0, -1024, 0, 45, 0}},
        // A bad part keeps the parts before it and leaves the rest as they were.
        {"10,20,x,40,50,60", true, {10, 20, 3, 4, 5, 6}},
        {"10,20,30,40,50,", true, {10, 20, 30, 40, 50, 6}},
        {",20,30,40,50,60", true, {1, 2, 3, 4, 5, 6}},
        {"10,20,1e999,40,50,60", true, {10, 20, 3, 4, 5, 6}},
        {"10,nan,30,40,50,60", true, {10, 2, 3, 4, 5, 6}},
        // Any other number of parts leaves the view unchanged.
        {"10,20,30,40,50", false, start},
        {"10,20,30,40,50,60,70", false, start},
        {"", false, start},
        {",,,,,,,,,,,,,,,,,,,,,,,,,,,", false, start},
    };
    for (const auto& c : cases) {
        Edit::CameraView view;
        view.values = start;
        // The return value tells whether there were six parts, not whether each parsed:
        // "10,20,x,..." reads two numbers, keeps 3 to 6 and still returns true; 1e999 overflows
        // and nan counts as bad.
        EXPECT_EQ(view.fromString(c.text), c.read) << c.text;
        EXPECT_EQ(view.values, c.values) << c.text;
    }
}

TEST(CameraViewTest, TextRoundTrips)
{
    Edit::CameraView view;
    // A default view gives empty text.
    EXPECT_EQ(view.toString(), "");
    view.values = {10, -20.5, -1024, 0, 45, 0.25};
    Edit::CameraView read;
    // The round trip is exact, including -20.5 and 0.25.
    EXPECT_TRUE(read.fromString(view.toString()));
    EXPECT_EQ(read.values, view.values);
}

} // namespace
