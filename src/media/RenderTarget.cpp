#include "media/RenderTarget.h"

#include "system/Exception.h"

namespace Media {

namespace {

D2D1_POINT_2F point(float x, float y)
{
    return D2D1::Point2F(x, y);
}

} // namespace

RenderTarget::RenderTarget() = default;

void RenderTarget::beginDraw()
{
    if (owner->count == 0) {
        owner->target->BeginDraw();
    }
    ++owner->count;
}

void RenderTarget::endDraw()
{
    if (--owner->count == 0) {
        const HRESULT hr = owner->target->EndDraw(nullptr, nullptr);
        if (FAILED(hr)) {
            throw System::Exception::fromHResult("target->EndDraw", "Media::RenderTarget::endDraw", hr);
        }
    }
}

RenderTarget::DrawScope::DrawScope(RenderTarget& render, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   bool absolute)
    : render(render), savedRect(render.drawRect), savedOrigin(render.origin)
{
    render.beginDraw();
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    if (absolute) {
        render.drawRect = {left, top, width, height};
        render.origin = {left, top};
        if (render.drawRect == savedRect) {
            return;
        }
    } else {
        render.drawRect = {left + savedRect.x, top + savedRect.y, width, height};
        render.origin = {left + savedRect.x, top + savedRect.y};
    }
    const Rect& r = render.drawRect;
    render.target->PushAxisAlignedClip(D2D1::RectF(float(r.x), float(r.y), float(r.x + r.width), float(r.y + r.height)),
                                       D2D1_ANTIALIAS_MODE_ALIASED);
    clipped = true;
}

RenderTarget::DrawScope::~DrawScope()
{
    if (clipped) {
        render.target->PopAxisAlignedClip();
    }
    render.drawRect = savedRect;
    render.origin = savedOrigin;
    try {
        render.endDraw();
    } catch (const System::Exception&) {
        // Already logged by the exception's maker; a destructor must not throw.
    }
}

void RenderTarget::drawText(const wchar_t* text, IDWriteTextFormat* format, ID2D1Brush* brush, int32_t left,
                            int32_t top, int32_t width, int32_t height)
{
    const float x = float(origin.x + left);
    const float y = float(origin.y + top);
    const float right = width != 0 ? x + float(width) : float(drawRect.x + drawRect.width);
    const float bottom = height != 0 ? y + float(height) : float(drawRect.y + drawRect.height);
    target->DrawText(text, static_cast<UINT32>(wcslen(text)), format, D2D1::RectF(x, y, right, bottom), brush,
                     D2D1_DRAW_TEXT_OPTIONS_CLIP, DWRITE_MEASURING_MODE_NATURAL);
}

void RenderTarget::drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, ID2D1Brush* brush,
                                 int32_t strokeWidth, ID2D1StrokeStyle* style)
{
    target->DrawRectangle(D2D1::RectF(float(origin.x + left) + 0.5f, float(origin.y + top) + 0.5f,
                                      float(origin.x + right) - 0.5f, float(origin.y + bottom) - 0.5f),
                          brush, float(strokeWidth), style);
}

void RenderTarget::fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, ID2D1Brush* brush)
{
    target->FillRectangle(
        D2D1::RectF(float(origin.x + left), float(origin.y + top), float(origin.x + right), float(origin.y + bottom)),
        brush);
}

void RenderTarget::fillBackground(ID2D1Brush* brush)
{
    target->FillRectangle(D2D1::RectF(float(drawRect.x), float(drawRect.y), float(drawRect.x + drawRect.width),
                                      float(drawRect.y + drawRect.height)),
                          brush);
}

void RenderTarget::fillRectangleHorizontalGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                   ID2D1LinearGradientBrush* brush)
{
    const float l = float(origin.x + left), t = float(origin.y + top);
    const float r = float(origin.x + right), b = float(origin.y + bottom);
    const float middle = (t + b) / 2;
    brush->SetStartPoint(point(l, middle));
    brush->SetEndPoint(point(r, middle));
    target->FillRectangle(D2D1::RectF(l, t, r, b), brush);
}

void RenderTarget::fillRectangleVerticalGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                 ID2D1LinearGradientBrush* brush)
{
    const float l = float(origin.x + left), t = float(origin.y + top);
    const float r = float(origin.x + right), b = float(origin.y + bottom);
    const float middle = (l + r) / 2;
    // The gradient covers the upper half; the lower half has the end colour.
    brush->SetStartPoint(point(middle, t));
    brush->SetEndPoint(point(middle, (t + b) / 2));
    target->FillRectangle(D2D1::RectF(l, t, r, b), brush);
}

void RenderTarget::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ID2D1Brush* brush, int32_t strokeWidth,
                            ID2D1StrokeStyle* style)
{
    target->DrawLine(point(float(origin.x + x0) + 0.5f, float(origin.y + y0) + 0.5f),
                     point(float(origin.x + x1) + 0.5f, float(origin.y + y1) + 0.5f), brush, float(strokeWidth), style);
}

void RenderTarget::drawBitmap(ID2D1Bitmap* bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              float opacity)
{
    target->DrawBitmap(
        bitmap,
        D2D1::RectF(float(origin.x + left), float(origin.y + top), float(origin.x + right), float(origin.y + bottom)),
        opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> RenderTarget::closedFigure(const D2D1_POINT_2F* points, uint32_t pointCount,
                                                                     const char* place)
{
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = Direct2D.factory->CreatePathGeometry(path.GetAddressOf());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("Direct2D.factory->CreatePathGeometry", place, hr);
    }
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    hr = path->Open(sink.GetAddressOf());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("path->Open", place, hr);
    }
    sink->BeginFigure(point(points[0].x + float(origin.x), points[0].y + float(origin.y)), D2D1_FIGURE_BEGIN_FILLED);
    for (uint32_t i = 1; i < pointCount; ++i) {
        sink->AddLine(point(points[i].x + float(origin.x), points[i].y + float(origin.y)));
    }
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    hr = sink->Close();
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("slink->Close", place, hr);
    }
    return path;
}

void RenderTarget::drawPath(const D2D1_POINT_2F* points, uint32_t pointCount, ID2D1Brush* brush, float strokeWidth,
                            ID2D1StrokeStyle* style)
{
    if (pointCount == 0) {
        return;
    }
    const auto path = closedFigure(points, pointCount, "Media::RenderTarget::drawPath");
    target->DrawGeometry(path.Get(), brush, strokeWidth, style);
}

void RenderTarget::fillPath(const D2D1_POINT_2F* points, ID2D1Brush* brush)
{
    const auto path = closedFigure(points, 3, "Media::RenderTarget::fillPath");
    target->FillGeometry(path.Get(), brush, nullptr);
}

} // namespace Media
