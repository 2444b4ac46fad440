/*
 * Draws anchor shapes on a Direct2D render target for the preview, shifting every point by the
 * target's origin. Each draw picks a brush: either a keyed one from the resources callback, or one
 * solid brush the canvas owns and recolours per call. Polygons become path geometries built from
 * the factory of the Direct2D service singleton.
 */
#include "anchor/RenderTargetCanvas.h"

#include "system/Exception.h"

namespace Anchor {

RenderTargetCanvas::RenderTargetCanvas(Media::RenderTarget& render, Resources resources)
    : render_(render), resources_(std::move(resources))
{
}

ID2D1Brush* RenderTargetCanvas::getBrush(const AnchorPaint& paint)
{
    // A nonzero key must resolve through the brush callback; a missing callback or a missing brush
    // throws with the key.
    if (paint.key) {
        ID2D1Brush* brush = resources_.brush ? resources_.brush(paint.key) : nullptr;
        if (!brush) {
            throw System::Exception::fromMessage("Anchor::RenderTargetCanvas::getBrush", "no brush for the colour.",
                                                 paint.key);
        }
        return brush;
    }
    const D2D1_COLOR_F color{paint.color[0], paint.color[1], paint.color[2], paint.color[3]};
    // The own brush is created from the render target on first use and recoloured afterwards, so
    // every unkeyed paint shares it.
    if (!ownBrush_) {
        const HRESULT hr = render_.owner->target->CreateSolidColorBrush(color, ownBrush_.GetAddressOf());
        if (FAILED(hr)) {
            throw System::Exception::fromHResult("CreateSolidColorBrush", "Anchor::RenderTargetCanvas::getBrush", hr);
        }
    } else {
        ownBrush_->SetColor(color);
    }
    return ownBrush_.Get();
}

D2D1_POINT_2F RenderTargetCanvas::at(Float2 point) const
{
    // Shifts the point by the render target's origin, converted to float, into target coordinates.
    return {point.x + static_cast<float>(render_.origin.x), point.y + static_cast<float>(render_.origin.y)};
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> RenderTargetCanvas::polygon(const std::vector<Float2>& points,
                                                                      bool closed) const
{
    const char* place = "Anchor::RenderTargetCanvas::polygon";
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry(path.GetAddressOf());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("CreatePathGeometry", place, hr);
    }
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    hr = path->Open(sink.GetAddressOf());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("ID2D1PathGeometry::Open", place, hr);
    }
    // points[0] is read unchecked, so callers need at least one point; drawPolygon and fillPolygon
    // return early below two and three points.
    sink->BeginFigure(at(points[0]), D2D1_FIGURE_BEGIN_FILLED);
    for (size_t i = 1; i < points.size(); ++i) {
        sink->AddLine(at(points[i]));
    }
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    hr = sink->Close();
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("ID2D1GeometrySink::Close", place, hr);
    }
    return path;
}

void RenderTargetCanvas::drawLine(Float2 from, Float2 to, const AnchorPaint& paint, float width)
{
    render_.owner->target->DrawLine(at(from), at(to), getBrush(paint), width, nullptr);
}

void RenderTargetCanvas::drawCircle(Float2 centre, float radius, const AnchorPaint& paint, float width, bool section)
{
    // A section circle is stroked with the resources' section style; other circles use the default
    // solid stroke.
    render_.owner->target->DrawEllipse(D2D1_ELLIPSE{at(centre), radius, radius}, getBrush(paint), width,
                                       section ? resources_.sectionStyle : nullptr);
}

void RenderTargetCanvas::fillCircle(Float2 centre, float radius, const AnchorPaint& paint)
{
    render_.owner->target->FillEllipse(D2D1_ELLIPSE{at(centre), radius, radius}, getBrush(paint));
}

void RenderTargetCanvas::drawPolygon(const std::vector<Float2>& points, const AnchorPaint& paint, float width,
                                     bool section)
{
    if (points.size() < 2) {
        return;
    }
    // Two points already make a closed figure, drawn as a line there and back.
    render_.owner->target->DrawGeometry(polygon(points, true).Get(), getBrush(paint), width,
                                        section ? resources_.sectionStyle : nullptr);
}

void RenderTargetCanvas::fillPolygon(const std::vector<Float2>& points, const AnchorPaint& paint)
{
    // A fill needs at least three points to enclose an area.
    if (points.size() < 3) {
        return;
    }
    render_.owner->target->FillGeometry(polygon(points, true).Get(), getBrush(paint), nullptr);
}

void RenderTargetCanvas::drawBitmap(int index, Float2 topLeft, Float2 bottomRight)
{
    ID2D1Bitmap* bitmap = resources_.bitmap ? resources_.bitmap(index) : nullptr;
    // A missing bitmap callback or bitmap skips the draw silently, unlike a missing brush, which
    // throws.
    if (!bitmap) {
        return;
    }
    const D2D1_POINT_2F a = at(topLeft);
    const D2D1_POINT_2F b = at(bottomRight);
    // Both corners go through at, so the destination rectangle follows the same origin shift; the
    // bitmap is drawn at opacity 1 with linear scaling.
    render_.owner->target->DrawBitmap(bitmap, D2D1_RECT_F{a.x, a.y, b.x, b.y}, 1.0f,
                                      D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

} // namespace Anchor
