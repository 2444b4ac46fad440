#pragma once

#include <vector>

namespace Edit {

// One timeline object. So far only its frames: the project model adds the effect chain, the
// group, the layer and the flags around them.
class Object {
public:
    int getSectionCount() const { return static_cast<int>(points.size()) + 1; }

    // Length of section i as the section operations measure it: the last section runs to the
    // end frame, and an object without points is one section of end - start frames.
    int getSectionLength(int index) const;

    int start = 0;
    // Inclusive.
    int end = 0;
    // Inner section boundaries as offsets from start, strictly increasing, inside (0, end - start).
    std::vector<int> points;
};

} // namespace Edit
