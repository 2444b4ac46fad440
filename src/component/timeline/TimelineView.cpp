/*
 * Looks up and steps levels in the fixed zoom table, resets unknown zooms, and updates scroll
 * extents that shrink only when forced.
 */
#include "component/timeline/TimelineView.h"

#include <algorithm>

namespace Component::TimelineView {

int zoomIndex(int zoom)
{
    const auto found = std::find(zoomLevels.begin(), zoomLevels.end(), zoom);
    return found == zoomLevels.end() ? -1 : static_cast<int>(found - zoomLevels.begin());
}

int stepZoom(int zoom, int steps)
{
    const int index = zoomIndex(zoom);
    // A zoom off the table has index -1, so one step up gives the first level (20), and zero or
    // negative steps clamp to it as well.
    const int64_t wanted = static_cast<int64_t>(index) + steps;
    return zoomLevels[static_cast<size_t>(std::clamp<int64_t>(wanted, 0, zoomLevels.size() - 1))];
}

void checkZoom(int& zoom)
{
    if (zoomIndex(zoom) < 0) {
        zoom = defaultZoom;
    }
}

bool ScrollExtent::update(int64_t candidate, UpdateOptions options)
{
    const bool grows = options.growOnEqual ? candidate >= value : candidate > value;
    if (!grows && !options.force) {
        return false;
    }
    // A forced update to the same value reports no change.
    const bool changed = candidate != value;
    value = candidate;
    return changed;
}

} // namespace Component::TimelineView
