#pragma once

#include "resource/PathData.h"

#include <array>
#include <cstddef>

namespace Resource {

// The eight built-in shapes of figures, shape wipes and window icons. Built once by the
// drawing-resource service; read-only afterwards.
class PathList {
public:
    enum Shape : size_t { Circle, Square, Triangle, Pentagon, Hexagon, Star, Heart, Diamond, Count };

    PathList();

    const PathData& operator[](size_t index) const { return paths[index]; }
    static constexpr size_t size() { return Count; }

private:
    std::array<PathData, Count> paths;
};

} // namespace Resource
