/*
 * Turns the stored view-mode number into a mode, and picks the section and point that a cursor
 * frame falls on. Also sizes the setting window's bottom margin.
 */
#include "component/setting/SettingSection.h"

#include "edit/Object.h"

#include <algorithm>

namespace Component {

// Any stored number that is not 1 or 2 maps to Hidden.
SectionViewMode sectionViewModeOf(int stored)
{
    switch (stored) {
    case static_cast<int>(SectionViewMode::TwoPointsOnly):
        return SectionViewMode::TwoPointsOnly;
    case static_cast<int>(SectionViewMode::Shown):
        return SectionViewMode::Shown;
    default:
        return SectionViewMode::Hidden;
    }
}

// Example: start 100, end 150, points {10, 30}, frame 125. The offset is 25, so s = 1. The section
// length is 20 and the section starts at 110. Since 125 > 120, pointIndex becomes 2, and
// sectionIndex does too unless the mode is Shown.
SectionIndices computeSectionIndices(const Edit::Object& object, int frame, SectionViewMode viewMode)
{
    const std::vector<int>& points = object.points;
    const int n = static_cast<int>(points.size());
    const int offset = frame - object.start;
    // upper_bound puts a frame lying exactly on a point into the section that starts there.
    const int s = static_cast<int>(std::upper_bound(points.begin(), points.end(), offset) - points.begin());
    SectionIndices result{s, s, n + 1};
    const int length = object.end - object.start;
    // With no middle points the single section spans the whole object.
    int sectionLength = length;
    if (n > 0) {
        if (s == 0) {
            sectionLength = points[0];
        } else if (s < n) {
            sectionLength = points[s] - points[s - 1];
        } else {
            sectionLength = length - points[n - 1];
        }
    }
    // The section's first frame: the object start for section 0, otherwise the previous point.
    const int first = s == 0 ? object.start : object.start + points[s - 1];
    // A frame exactly at the middle stays on the section's first point.
    if (frame > first + sectionLength / 2) {
        result.pointIndex = s + 1;
        if (viewMode != SectionViewMode::Shown) {
            result.sectionIndex = s + 1;
        }
    }
    return result;
}

// A client height of 400 with 20-pixel rows gives 50. A height of 100 gives 12, which is raised to
// 20. The result is capped at 80.
int settingBottomMargin(int clientHeight, int rowHeight)
{
    const int margin = clientHeight / 8;
    if (margin < rowHeight) {
        return rowHeight;
    }
    return std::min(margin, 4 * rowHeight);
}

} // namespace Component
