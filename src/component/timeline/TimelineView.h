#pragma once

#include <array>
#include <cstdint>

namespace Component {

// The timeline's frame/pixel mapping and its zoom table, apart from any window. A zoom is the
// width of one frame in pixels times 10000. All arithmetic is 64-bit and truncates toward zero.
namespace TimelineView {

inline constexpr std::array<int, 27> zoomLevels = {20,   30,    40,    50,    75,    100,   150,   200,   300,
                                                   400,  500,   750,   1000,  1500,  2000,  3000,  4000,  5000,
                                                   7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};
inline constexpr int defaultZoom = 10000;

// The left edge of a frame, relative to the first visible frame's.
inline int64_t px(int64_t zoom, int64_t firstFrame, int64_t frame)
{
    return (zoom * (frame - firstFrame) + 5000) / 10000;
}
inline int64_t frameAt(int64_t zoom, int64_t firstFrame, int64_t x)
{
    return x * 10000 / zoom + firstFrame;
}
// The place of a zoom in the table, -1 when it is not there.
int zoomIndex(int zoom);
// The level `steps` places away, clamped to the table; a value off the table counts as place -1.
int stepZoom(int zoom, int steps);
// Any value off the table becomes the default.
void checkZoom(int& zoom);

// A scroll range that grows freely but shrinks only when forced, so the bar does not jump while
// the user works at the end of the scene.
struct ScrollExtent {
    int64_t value = 0;
    struct UpdateOptions {
        // Takes the candidate even when it is smaller.
        bool force = false;
        // A candidate equal to the extent counts as growing.
        bool growOnEqual = false;
    };
    // True when the extent changed.
    bool update(int64_t candidate, UpdateOptions options);
};

} // namespace TimelineView

} // namespace Component
