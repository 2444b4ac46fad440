/*
 * Works out where a time falls within an object: among the sections its points split it into, or
 * as a single span.
 */
#include "render/context/ObjectSection.h"

#include "edit/Object.h"

#include <algorithm>

namespace Render {

void ObjectSection::set(ObjectSection& section, const Edit::Object& object, int frame, double time)
{
    const auto& points = object.points;
    const int local = frame - object.start;
    // Points are ascending local frames; index counts those at or before local. Example: start
    // 100, points {10, 30}, frame 115 gives local 15, index 1, section start 110; a frame on a
    // point opens the next section.
    const int index = static_cast<int>(std::upper_bound(points.begin(), points.end(), local) - points.begin());
    const int sectionStart = index == 0 ? object.start : object.start + points[index - 1];
    section.index = index;
    section.count = static_cast<int>(points.size()) + 1;
    section.offset = time - sectionStart;
    // Clamped so readers dividing by the length never divide by zero.
    section.length = std::max(object.getSectionLength(index), 1);
    section.ratio = (time - object.start) / std::max(object.end - object.start, 1);
}

ObjectSection ObjectSection::wholeObject(const Edit::Object& object, double time)
{
    ObjectSection section;
    section.length = std::max(object.end - object.start, 1);
    section.offset = time - object.start;
    section.ratio = section.offset / section.length;
    return section;
}

} // namespace Render
