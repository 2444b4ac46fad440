#pragma once

#include "media/ComResource.h"

#include <d2d1.h>

#include <array>
#include <mutex>

namespace Resource {

// The four shared line styles, each made on first use: 0 dashed 3 on / 3 off, 1 the system dash,
// 2 round caps and joins (also figures with round corners), 3 bevelled joins. Any thread may
// ask first; each style is made once.
class StrokeStyleList {
public:
    static constexpr size_t count = 4;

    StrokeStyleList();
    StrokeStyleList(const StrokeStyleList&) = delete;
    StrokeStyleList& operator=(const StrokeStyleList&) = delete;

    // Borrowed; throws the factory's error when the style cannot be made (tried again next time).
    ID2D1StrokeStyle* get(size_t index);

private:
    std::mutex lock_;
    std::array<Media::ComResource<ID2D1StrokeStyle>, count> styles_;
};

} // namespace Resource
