#pragma once

#include "anchor/AnchorCanvas.h"
#include "media/ComResource.h"
#include "media/RenderTarget.h"

#include <functional>

namespace Anchor {

// Draws anchors through the preview's Direct2D render target, relative to its origin. Style
// brushes and bitmaps come from the window's lists; the anchors' own colours share one brush.
// UI thread, inside the preview's draw scope.
class RenderTargetCanvas : public AnchorCanvas {
public:
    struct Resources {
        // The brush of a style colour key ("Anchor", "AnchorEdge", ...).
        std::function<ID2D1Brush*(const char* key)> brush;
        // Bitmap `index` of the window's bitmap list, or null.
        std::function<ID2D1Bitmap*(int index)> bitmap;
        // The stroke style of section anchors; null draws them solid.
        ID2D1StrokeStyle* sectionStyle = nullptr;
    };

    RenderTargetCanvas(Media::RenderTarget& render, Resources resources);

    void drawLine(Float2 from, Float2 to, const AnchorPaint& paint, float width) override;
    void drawCircle(Float2 centre, float radius, const AnchorPaint& paint, float width, bool section) override;
    void fillCircle(Float2 centre, float radius, const AnchorPaint& paint) override;
    void drawPolygon(const std::vector<Float2>& points, const AnchorPaint& paint, float width, bool section) override;
    void fillPolygon(const std::vector<Float2>& points, const AnchorPaint& paint) override;
    void drawBitmap(int index, Float2 topLeft, Float2 bottomRight) override;

private:
    ID2D1Brush* getBrush(const AnchorPaint& paint);
    D2D1_POINT_2F at(Float2 point) const;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> polygon(const std::vector<Float2>& points, bool closed) const;

    Media::RenderTarget& render_;
    Resources resources_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> ownBrush_;
};

} // namespace Anchor
