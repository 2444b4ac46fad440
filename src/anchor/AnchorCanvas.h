#pragma once

#include "anchor/AnchorMath.h"

#include <array>
#include <vector>

namespace Anchor {

// How one stroke or fill is coloured: a style colour of style.conf by key, or the anchor's own
// colour when the key is null.
struct AnchorPaint {
    const char* key = nullptr;
    std::array<float, 4> color{};
};

// Where AnchorControl draws, in control pixels: the preview's Direct2D target in the program,
// a recorder in tests. `section` selects the stroke style of section anchors. UI thread.
class AnchorCanvas {
public:
    virtual ~AnchorCanvas() = default;
    virtual void drawLine(Float2 from, Float2 to, const AnchorPaint& paint, float width) = 0;
    virtual void drawCircle(Float2 centre, float radius, const AnchorPaint& paint, float width, bool section) = 0;
    virtual void fillCircle(Float2 centre, float radius, const AnchorPaint& paint) = 0;
    virtual void drawPolygon(const std::vector<Float2>& points, const AnchorPaint& paint, float width,
                             bool section) = 0;
    virtual void fillPolygon(const std::vector<Float2>& points, const AnchorPaint& paint) = 0;
    // Bitmap `index` of the target's bitmap list, stretched over the rectangle.
    virtual void drawBitmap(int index, Float2 topLeft, Float2 bottomRight) = 0;
};

} // namespace Anchor
