#pragma once

#include <vector>

namespace Edit {
class Object;
}

namespace Component {

// The section of an object the setting window shows for a cursor frame. Points are numbered
// 0 = the start, k = the k-th middle point, count + 1 = the frame after the end; section k runs
// from point k to point k + 1.
struct SectionIndices {
    int sectionIndex = 0;
    int pointIndex = 0;
    int sectionCount = 0;
};

// "SectionViewMode" of the "Setting" section, stored as its number: how the setting window shows
// the sections of a value that moves.
enum class SectionViewMode { Hidden = 0, TwoPointsOnly = 1, Shown = 2 };

// The stored number's mode: any number but 1 and 2 hides the sections, as 0 does.
SectionViewMode sectionViewModeOf(int stored);

// When shown, the section under the cursor with the nearer of its two points, otherwise the
// nearest point for both. A frame outside the object still gives indices: the first section
// before it, the last after it.
SectionIndices computeSectionIndices(const Edit::Object& object, int frame, SectionViewMode viewMode);

// The empty strip kept below the last panel: an eighth of the client height, at least one row
// and at most four.
int settingBottomMargin(int clientHeight, int rowHeight);

} // namespace Component
