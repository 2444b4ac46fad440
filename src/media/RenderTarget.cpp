/*
 * Wraps a Direct2D render target for drawing at integer pixels, with open/close counting on the
 * window-level owner and a per-thread stack of draw batches. beginDraw and endDraw act on the
 * owner's count: the first open takes the shared draw lock and calls BeginDraw, the last close
 * calls EndDraw and frees the lock. An open batch adds its own hold to each target first opened
 * under it, which delays EndDraw until the batch ends. DrawScope brackets a draw with a clip and a
 * temporary draw rectangle and origin.
 */
#include "media/RenderTarget.h"

#include "media/Direct2DService.h"
#include "system/Exception.h"

#include <algorithm>
#include <utility>

namespace Media {

namespace {

D2D1_POINT_2F point(float x, float y)
{
    return D2D1::Point2F(x, y);
}

// The innermost batch open on the thread.
thread_local RenderTarget::DrawBatch* openBatch = nullptr;

} // namespace

// Pushes this batch onto the thread's stack; the previous innermost becomes outer_ and returns
// when this one ends, so batches must end in reverse order of their start.
RenderTarget::DrawBatch::DrawBatch() : outer_(openBatch)
{
    openBatch = this;
}

RenderTarget::DrawBatch::~DrawBatch()
{
    // Unlinked first; each endDraw then drops the batch's extra count, and a target's EndDraw
    // happens only if no other draw on it is open. Targets end in reverse order of their first
    // open.
    openBatch = outer_;
    for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
        try {
            (*held)->endDraw();
        } catch (const System::Exception&) {
            // Already logged by the exception's maker; a destructor must not throw.
        }
    }
}

// Searches every open batch from the innermost out, removing and ending the target's hold wherever
// it sits; a target no batch holds is left untouched.
void RenderTarget::DrawBatch::release(RenderTarget& owner)
{
    for (DrawBatch* batch = openBatch; batch != nullptr; batch = batch->outer_) {
        const auto held = std::find(batch->held_.begin(), batch->held_.end(), &owner);
        if (held == batch->held_.end()) {
            continue;
        }
        batch->held_.erase(held);
        try {
            owner.endDraw();
        } catch (const System::Exception&) {
            // Logged by its maker; the target is going anyway.
        }
    }
}

// Takes the whole stack off the thread, so beginDraw sees no batch and adds no hold; the
// destructor puts it back.
RenderTarget::DrawBatch::Pause::Pause() : paused_(std::exchange(openBatch, nullptr)) {}

RenderTarget::DrawBatch::Pause::~Pause()
{
    openBatch = paused_;
}

RenderTarget::RenderTarget() = default;

void RenderTarget::beginDraw()
{
    // The count lives on the owner, so panels and their window share one BeginDraw, and the draw
    // lock stays held from this first open until the last close.
    if (owner->count == 0) {
        direct2DDrawLock().lock();
        owner->target->BeginDraw();
        // A batch's hold is one more count: under a batch the first beginDraw leaves the count at
        // 2, its endDraw at 1, and the batch's end brings it to 0 and calls EndDraw.
        if (openBatch != nullptr) {
            // The batch's own hold, let go when it ends.
            openBatch->held_.push_back(owner);
            ++owner->count;
        }
    }
    ++owner->count;
}

void RenderTarget::endDraw()
{
    // The lock is freed before the result is checked, so a failed EndDraw still closes the draw
    // and throws with nothing held; endDraws counts failed calls too.
    if (--owner->count == 0) {
        const HRESULT hr = owner->target->EndDraw(nullptr, nullptr);
        ++owner->endDraws;
        direct2DDrawLock().unlock();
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
    // Absolute coordinates are window pixels; a rectangle equal to the saved one needs no new
    // clip, so clipped stays false and the destructor pops nothing.
    if (absolute) {
        render.drawRect = {left, top, width, height};
        render.origin = {left, top};
        if (render.drawRect == savedRect) {
            return;
        }
    } else {
        // Relative coordinates offset from the current draw rectangle's corner, not the origin:
        // with a saved rectangle at (10, 20), left 5, top 5, right 55 and bottom 25 give (15, 25)
        // sized 50 by 20. A relative scope always pushes a clip.
        render.drawRect = {left + savedRect.x, top + savedRect.y, width, height};
        render.origin = {left + savedRect.x, top + savedRect.y};
    }
    const Rect& r = render.drawRect;
    render.owner->target->PushAxisAlignedClip(
        D2D1::RectF(float(r.x), float(r.y), float(r.x + r.width), float(r.y + r.height)), D2D1_ANTIALIAS_MODE_ALIASED);
    clipped = true;
}

RenderTarget::DrawScope::~DrawScope()
{
    // The clip is popped while the draw is still open, and the outer scope's rectangle and origin
    // return before the draw closes.
    if (clipped) {
        render.owner->target->PopAxisAlignedClip();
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
    // A width or height of 0 runs the box to the draw rectangle's edge: with origin x 10, left 5
    // and a draw rectangle from x 0 of width 200, the box spans 15 to 200.
    const float right = width != 0 ? x + float(width) : float(drawRect.x + drawRect.width);
    const float bottom = height != 0 ? y + float(height) : float(drawRect.y + drawRect.height);
    const D2D1_RECT_F box = D2D1::RectF(x, y, right, bottom);
    // Wine's Direct2D ignores the clip option and lets the text run past its box; this clip cuts
    // the text at the same whole pixels as the option does where it is honoured.
    owner->target->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_ALIASED);
    owner->target->DrawText(text, static_cast<UINT32>(wcslen(text)), format, box, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP,
                            DWRITE_MEASURING_MODE_NATURAL);
    owner->target->PopAxisAlignedClip();
}

void RenderTarget::drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, ID2D1Brush* brush,
                                 int32_t strokeWidth, ID2D1StrokeStyle* style)
{
    // The half-pixel inset puts a one-pixel stroke on pixel centres, so left 0 and right 10
    // outline columns 0 and 9 without bleeding into neighbours.
    owner->target->DrawRectangle(D2D1::RectF(float(origin.x + left) + 0.5f, float(origin.y + top) + 0.5f,
                                             float(origin.x + right) - 0.5f, float(origin.y + bottom) - 0.5f),
                                 brush, float(strokeWidth), style);
}

void RenderTarget::fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, ID2D1Brush* brush)
{
    // Fills use whole-pixel edges with no shift, so right and bottom are exclusive.
    owner->target->FillRectangle(
        D2D1::RectF(float(origin.x + left), float(origin.y + top), float(origin.x + right), float(origin.y + bottom)),
        brush);
}

void RenderTarget::fillBackground(ID2D1Brush* brush)
{
    // Fills the draw rectangle itself, ignoring the origin.
    owner->target->FillRectangle(D2D1::RectF(float(drawRect.x), float(drawRect.y), float(drawRect.x + drawRect.width),
                                             float(drawRect.y + drawRect.height)),
                                 brush);
}

void RenderTarget::fillRectangleHorizontalGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                   ID2D1LinearGradientBrush* brush)
{
    const float l = float(origin.x + left), t = float(origin.y + top);
    const float r = float(origin.x + right), b = float(origin.y + bottom);
    const float middle = (t + b) / 2;
    // The brush's points are rewritten on every call, so a shared brush keeps the last rectangle's
    // geometry: here left to right along the vertical middle.
    brush->SetStartPoint(point(l, middle));
    brush->SetEndPoint(point(r, middle));
    owner->target->FillRectangle(D2D1::RectF(l, t, r, b), brush);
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
    owner->target->FillRectangle(D2D1::RectF(l, t, r, b), brush);
}

void RenderTarget::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ID2D1Brush* brush, int32_t strokeWidth,
                            ID2D1StrokeStyle* style)
{
    // Both ends shift half a pixel for the same reason as drawRectangle's inset.
    owner->target->DrawLine(point(float(origin.x + x0) + 0.5f, float(origin.y + y0) + 0.5f),
                            point(float(origin.x + x1) + 0.5f, float(origin.y + y1) + 0.5f), brush, float(strokeWidth),
                            style);
}

void RenderTarget::drawBitmap(ID2D1Bitmap* bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              float opacity)
{
    owner->target->DrawBitmap(
        bitmap,
        D2D1::RectF(float(origin.x + left), float(origin.y + top), float(origin.x + right), float(origin.y + bottom)),
        opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> RenderTarget::closedFigure(const D2D1_POINT_2F* points, uint32_t pointCount,
                                                                     const char* place)
{
    // A new geometry is built on each call; points are offset by the origin here, so callers pass
    // origin-relative coordinates. points[0] is always read, so one point at least is required.
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry(path.GetAddressOf());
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
    // Closed and filled: the last point joins the first, so fillPath's three points make a
    // triangle.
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
    owner->target->DrawGeometry(path.Get(), brush, strokeWidth, style);
}

void RenderTarget::fillPath(const D2D1_POINT_2F* points, ID2D1Brush* brush)
{
    const auto path = closedFigure(points, 3, "Media::RenderTarget::fillPath");
    owner->target->FillGeometry(path.Get(), brush, nullptr);
}

void RenderTarget::drawIcon(const VectorIcon& icon, float x, float y, float width, float height, ID2D1Brush* brush)
{
    // Icon coordinates are scaled by the box size and offset by its corner; the origin is added
    // afterwards, by closedFigure for the triangle and directly for the rectangle and lines.
    const auto map = [&](float px, float py) { return point(px * width + x, py * height + y); };
    if (icon.triangle != nullptr) {
        const VectorIcon::Triangle& t = *icon.triangle;
        const D2D1_POINT_2F points[] = {map(t.x0, t.y0), map(t.x1, t.y1), map(t.x2, t.y2)};
        fillPath(points, brush);
    }
    if (icon.rectangle != nullptr) {
        const D2D1_POINT_2F topLeft = map(icon.rectangle->left, icon.rectangle->top);
        const D2D1_POINT_2F bottomRight = map(icon.rectangle->right, icon.rectangle->bottom);
        owner->target->FillRectangle(D2D1::RectF(topLeft.x + float(origin.x), topLeft.y + float(origin.y),
                                                 bottomRight.x + float(origin.x), bottomRight.y + float(origin.y)),
                                     brush);
    }
    for (size_t i = 0; i < icon.lineCount; ++i) {
        const VectorIcon::Line& line = icon.lines[i];
        const D2D1_POINT_2F from = map(line.x0, line.y0);
        const D2D1_POINT_2F to = map(line.x1, line.y1);
        // Widths scale with the box height, so a width of 0.1 in a box 20 high draws 2 pixels,
        // with the service's round stroke style.
        owner->target->DrawLine(point(from.x + float(origin.x), from.y + float(origin.y)),
                                point(to.x + float(origin.x), to.y + float(origin.y)), brush, line.width * height,
                                System::Singleton<Media::Direct2DService>::get().getRoundStrokeStyle());
    }
}

} // namespace Media
