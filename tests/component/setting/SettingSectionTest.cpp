/*
 * Table-driven checks of two pure helpers. computeSectionIndices maps a cursor frame to a section
 * index and a point index for an object that is split by its points, under each stored view mode.
 * settingBottomMargin sizes the window's bottom margin from its client height and a row height.
 */
#include "component/setting/SettingSection.h"
#include "edit/Object.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ComponentTest {
namespace {

TEST(SettingSectionTest, IndicesFollowTheCursorPerViewMode)
{
    struct Case {
        int start;
        int end;
        std::vector<int> points;
        int frame;
        int mode;
        int section;
        int point;
    };
    // Sections of 100..199 with points at +30 and +60: [100,130), [130,160), [160,199].
    const std::vector<int> two{30, 60};
    // Each row gives start, end, points, frame, stored mode, expected section and expected point.
    // In mode 2 the point index moves on past a section's middle: [100,130) has its middle at 115,
    // so frame 116 gives point 1 while staying in section 0. In the other modes the section index
    // equals that point index and can reach 3, one past the last section.
    const Case cases[] = {
        {100, 199, two, 100, 2, 0, 0},
        {100, 199, two, 115, 2, 0, 0}, // the exact middle stays on the first point
        {100, 199, two, 116, 2, 0, 1},
        {100, 199, two, 116, 0, 1, 1},
        {100, 199, two, 116, 1, 1, 1},
        {100, 199, two, 130, 2, 1, 1},
        {100, 199, two, 146, 2, 1, 2},
        {100, 199, two, 179, 2, 2, 2}, // last section: 160 + 39 / 2 = 179
        {100, 199, two, 180, 2, 2, 3},
        {100, 199, two, 180, 0, 3, 3},
        {100, 199, two, 50, 2, 0, 0},  // before the object
        {100, 199, two, 500, 2, 2, 3}, // after it
        {100, 199, two, 500, 1, 3, 3},
        {0, 30, {}, 15, 2, 0, 0},
        {0, 30, {}, 16, 2, 0, 1},
        {0, 30, {}, 16, 0, 1, 1},
        {0, 0, {}, 0, 2, 0, 0}, // one frame
        // Stored numbers other than 1 and 2 hide the sections, as 0 does.
        {100, 199, two, 116, std::numeric_limits<int>::min(), 1, 1},
        {100, 199, two, 116, -1, 1, 1},
        {100, 199, two, 116, 3, 1, 1},
        {100, 199, two, 116, std::numeric_limits<int>::max(), 1, 1},
    };
    for (const Case& c : cases) {
        Edit::Object object;
        object.start = c.start;
        object.end = c.end;
        object.points = c.points;
        const Component::SectionIndices indices =
            Component::computeSectionIndices(object, c.frame, Component::sectionViewModeOf(c.mode));
        EXPECT_EQ(indices.sectionIndex, c.section) << c.frame << " mode " << c.mode;
        EXPECT_EQ(indices.pointIndex, c.point) << c.frame << " mode " << c.mode;
        // The section count is always the number of points plus one, also for frames outside the
        // object.
        EXPECT_EQ(indices.sectionCount, static_cast<int>(c.points.size()) + 1);
    }
}

TEST(SettingSectionTest, BottomMarginIsAnEighthBetweenOneAndFourRows)
{
    struct Case {
        int clientHeight;
        int margin;
    };
    // The margin is an eighth of the height clamped to 20..80 for a row of 20. For example, 400
    // gives 50, 641 gives 80, and 100 gives 12, which is raised to 20.
    const Case cases[] = {{400, 50}, {100, 20}, {1000, 80}, {0, 20}, {-8, 20}, {160, 20}, {648, 80}, {641, 80}};
    for (const Case& c : cases) {
        EXPECT_EQ(Component::settingBottomMargin(c.clientHeight, 20), c.margin) << c.clientHeight;
    }
}

} // namespace
} // namespace ComponentTest
