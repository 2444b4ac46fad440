/*
 * Turns glyph outlines into anti-aliased pixel coverage. fromFontFace collects the face's geometry
 * through OutlineSink into figures of points, flattening each Bézier as it arrives. addFill shifts
 * the figures and hands them to fillPolygons, a scanline filler with sixteen sample rows per pixel
 * row and exact coverage across each row. addStroke measures each pixel centre's distance to the
 * nearest segment; for miter joins it then fills corner wedges through the same filler. Every add
 * keeps the per-pixel maximum with what values already hold, so fills and strokes combine by max,
 * not by sum.
 */
#include "media/GlyphRaster.h"

#include "media/CurveFlatten.h"
#include "system/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Media {

namespace {

using Point = GlyphOutline::Point;

// Farthest a flattened curve strays from the true one, in pixels: well under what anti-aliasing
// shows.
constexpr float flatness = 0.05f;
// Rows of samples per pixel row in the fill; across a row the coverage is exact.
constexpr int subRows = 16;
// Turns below this leave a miter join indistinguishable from a round one (a flattened curve
// turns a little at every point).
const float straightCosine = std::cos(5.0f * 3.14159265f / 180.0f);

// Collects what the font face writes; lives on the stack for one call, so counting is moot.
class OutlineSink final : public ID2D1SimplifiedGeometrySink {
public:
    // Keeps a reference, so the outline must outlive the sink; fromFontFace keeps both on its
    // stack.
    explicit OutlineSink(GlyphOutline& outline) : outline(outline) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == __uuidof(IUnknown) || id == __uuidof(ID2D1SimplifiedGeometrySink)) {
            *object = static_cast<ID2D1SimplifiedGeometrySink*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Reference counts are fixed at 1 and Release never deletes, because the sink is not
    // heap-owned.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE mode) override
    {
        outline.winding = mode == D2D1_FILL_MODE_WINDING;
    }
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN) override
    {
        // Each figure starts with its start point, and later lines and curves continue from its
        // last point.
        outline.figures.emplace_back();
        outline.figures.back().points.push_back({start.x, start.y});
    }
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT32 count) override
    {
        // Segments arriving before any BeginFigure have no figure to join and are dropped.
        if (outline.figures.empty()) {
            return;
        }
        for (UINT32 i = 0; i < count; ++i) {
            outline.figures.back().points.push_back({points[i].x, points[i].y});
        }
    }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override
    {
        if (outline.figures.empty()) {
            return;
        }
        std::vector<Point>& points = outline.figures.back().points;
        for (UINT32 i = 0; i < count; ++i) {
            const D2D1_BEZIER_SEGMENT& b = beziers[i];
            auto add = [&points](Point p) { points.push_back(p); };
            auto more = [] { return true; };
            // The curve starts at the figure's current last point, so flattened points are
            // appended after it. The more callback always returns true, so flattening is never
            // stopped early.
            flattenCubic(points.back(), Point{b.point1.x, b.point1.y}, Point{b.point2.x, b.point2.y},
                         Point{b.point3.x, b.point3.y}, flatness, 16, add, more);
        }
    }
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override
    {
        if (!outline.figures.empty()) {
            // Open figures keep closed false, so segmentsOf strokes them without a closing segment
            // and addStroke gives their end points no join.
            outline.figures.back().closed = end == D2D1_FIGURE_END_CLOSED;
        }
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

private:
    GlyphOutline& outline;
};

// Points with repeats removed and, for a closed figure, the closing point not repeated.
std::vector<Point> distinctPoints(const GlyphOutline::Figure& figure)
{
    // Consecutive duplicates are dropped. A closed figure (0,0),(1,0),(1,0),(0,0) becomes
    // (0,0),(1,0), because the closing segment comes from wrap-around instead.
    std::vector<Point> points;
    for (const Point& p : figure.points) {
        if (points.empty() || p.x != points.back().x || p.y != points.back().y) {
            points.push_back(p);
        }
    }
    if (figure.closed && points.size() > 1 && points.front().x == points.back().x &&
        points.front().y == points.back().y) {
        points.pop_back();
    }
    return points;
}

struct Segment {
    Point a, b;
};

// Builds the shifted segments to stroke. A one-point figure becomes a zero-length segment, so the
// stroke draws a dot of radius h.
std::vector<Segment> segmentsOf(const GlyphOutline& outline, float dx, float dy)
{
    std::vector<Segment> segments;
    for (const GlyphOutline::Figure& figure : outline.figures) {
        const std::vector<Point> points = distinctPoints(figure);
        if (points.size() == 1) {
            segments.push_back({{points[0].x + dx, points[0].y + dy}, {points[0].x + dx, points[0].y + dy}});
        }
        // A closed figure with more than two points gets its closing edge. A two-point closed
        // figure gets its single segment once, not twice. An open figure gets n - 1 segments.
        const size_t count = figure.closed && points.size() > 2 ? points.size() : points.size() - 1;
        // The points.size() > 1 test also keeps an empty figure from adding anything, whose count
        // would otherwise wrap around.
        for (size_t i = 0; points.size() > 1 && i < count; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            segments.push_back({{a.x + dx, a.y + dy}, {b.x + dx, b.y + dy}});
        }
    }
    return segments;
}

float distanceToSegment(float px, float py, const Segment& s)
{
    const float ex = s.b.x - s.a.x, ey = s.b.y - s.a.y;
    const float lengthSquared = ex * ex + ey * ey;
    // Projects the point onto the segment's line. Clamping t to 0..1 measures beyond either end to
    // that endpoint, and a zero-length segment uses t = 0, its only point. Example: segment
    // (0,0)-(2,0) and point (3,1) give t = 1.5, clamped to 1, so the distance is hypot(1, 1) ≈
    // 1.414.
    float t = lengthSquared > 0 ? ((px - s.a.x) * ex + (py - s.a.y) * ey) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (s.a.x + ex * t), py - (s.a.y + ey * t));
}

// What a pixel wide box filter keeps of a band |t| < half across, at distance from its middle.
float bandCoverage(float distance, float half)
{
    // The overlap of the pixel's span [distance - 0.5, distance + 0.5] with [-half, half].
    // Example: half 1 and distance 1.2 give min(1.7, 1) - max(0.7, -1) = 0.3; distance 0 gives 1.
    return std::max(0.0f, std::min(distance + 0.5f, half) - std::max(distance - 0.5f, -half));
}

float signedArea(const std::vector<Point>& polygon)
{
    // Shoelace sum. Only its sign is used, to wind every wedge the same way.
    float area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// The outer wedge of a miter join at p between directions d0 and d1 (unit), half width h.
std::vector<Point> miterWedge(Point p, Point d0, Point d1, float h, float limit)
{
    // n0 is the incoming edge's normal, flipped to point away from where the path heads next, so
    // it marks the outer side of the turn.
    Point n0{d0.y, -d0.x};
    if (n0.x * d1.x + n0.y * d1.y > 0) {
        n0 = {-n0.x, -n0.y};
    }
    // n1 is the outgoing edge's normal, flipped toward the incoming direction, which is the same
    // outer side.
    Point n1{d1.y, -d1.x};
    if (n1.x * d0.x + n1.y * d0.y < 0) {
        n1 = {-n1.x, -n1.y};
    }
    // a0 and a1 are the outer corners of the two stroke edges at p.
    const Point a0{p.x + n0.x * h, p.y + n0.y * h};
    const Point a1{p.x + n1.x * h, p.y + n1.y * h};
    Point m{n0.x + n1.x, n0.y + n1.y};
    const float mLength = std::hypot(m.x, m.y);
    const float cut = limit * h;
    // m nearly vanishes only when n1 is close to -n0, that is, when the path turns back on itself.
    if (mLength < 1e-4f) {
        // Turned right back: the miter would run to infinity, so it ends at the limit.
        return {p, a0, {a0.x + d0.x * cut, a0.y + d0.y * cut}, {a1.x + d0.x * cut, a1.y + d0.y * cut}, a1};
    }
    m = {m.x / mLength, m.y / mLength};
    // c is the cosine of half the angle between the normals, so the miter tip lies h / c from p.
    // Example: a right-angle turn gives c ≈ 0.707 and a tip about 1.414 h away, which a limit of 4
    // keeps.
    const float c = n0.x * m.x + n0.y * m.y;
    const float tipDistance = h / c;
    const Point tip{p.x + m.x * tipDistance, p.y + m.y * tipDistance};
    if (tipDistance <= cut) {
        return {p, a0, tip, a1};
    }
    // The projection of a0 onto m is h·c, so t is the fraction of the way from the edges toward
    // the tip at which the distance along m reaches the cut.
    const float t = std::max(0.0f, (cut - h * c) / (tipDistance - h * c));
    // The wedge is a fan from p; the inner part of the corner is already covered by the distance
    // band.
    return {p, a0, curvePointBetween(a0, tip, t), curvePointBetween(a1, tip, t), a1};
}

} // namespace

GlyphOutline GlyphOutline::fromFontFace(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place)
{
    GlyphOutline outline;
    OutlineSink sink(outline);
    // Requests one glyph with no advance or offset, upright and left to right. The sink fills
    // outline in place.
    const HRESULT hr = face->GetGlyphRunOutline(emSize, &glyph, nullptr, nullptr, 1, FALSE, FALSE, &sink);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("font.get()->GetGlyphRunOutline", place, hr);
    }
    return outline;
}

D2D1_RECT_F GlyphOutline::bounds() const
{
    constexpr float huge = std::numeric_limits<float>::max();
    // Starts inverted so that the first point sets all four sides.
    D2D1_RECT_F box{huge, huge, -huge, -huge};
    for (const Figure& figure : figures) {
        for (const Point& p : figure.points) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    }
    return box;
}

GlyphCoverage::GlyphCoverage(int left, int top, int width, int height)
    : left(left), top(top), width(std::max(width, 0)), height(std::max(height, 0)),
      values(size_t(this->width) * size_t(this->height), 0.0f)
{
}

void GlyphCoverage::addFill(const GlyphOutline& outline, float dx, float dy)
{
    // Each figure is copied and shifted. fillPolygons wraps from the last point to the first, so
    // open figures are filled as if closed.
    std::vector<std::vector<Point>> polygons;
    for (const GlyphOutline::Figure& figure : outline.figures) {
        polygons.emplace_back();
        for (const Point& p : figure.points) {
            polygons.back().push_back({p.x + dx, p.y + dy});
        }
    }
    fillPolygons(polygons, outline.winding);
}

void GlyphCoverage::fillPolygons(const std::vector<std::vector<Point>>& polygons, bool winding)
{
    struct Edge {
        float x0, y0, x1, y1;
        int direction;
    };
    // Edges are bucketed into the pixel rows they span. Rows outside the rectangle are clipped
    // away, so an edge entirely above or below gets an empty range.
    std::vector<std::vector<Edge>> rows(static_cast<size_t>(height));
    for (const std::vector<Point>& polygon : polygons) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point& a = polygon[i];
            const Point& b = polygon[(i + 1) % polygon.size()];
            // Horizontal edges never cross a sample row, and edges with a non-finite coordinate
            // are skipped.
            if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) {
                continue;
            }
            // Each edge is stored top to bottom, with +1 for edges that run downward and -1 for
            // edges that run upward; the winding count adds these signs.
            const Edge edge = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1};
            const int first = std::max(0, int(std::floor(edge.y0)) - top);
            const int last = std::min(height - 1, int(std::floor(edge.y1)) - top);
            for (int row = first; row <= last; ++row) {
                rows[size_t(row)].push_back(edge);
            }
        }
    }
    // This call's coverage sums in its own buffer, so overlapping spans of one fill add up before
    // the result is merged by max.
    std::vector<float> added(values.size(), 0.0f);
    std::vector<std::pair<float, int>> crossings;
    constexpr float weight = 1.0f / subRows;
    for (int row = 0; row < height; ++row) {
        float* line = &added[size_t(row) * size_t(width)];
        for (int sub = 0; sub < subRows; ++sub) {
            // Samples sit at sub-row centres. With top 10, row 0 and sub 0 give y = 10 + 0.5 / 16
            // = 10.03125.
            const float y = float(top + row) + (float(sub) + 0.5f) * weight;
            crossings.clear();
            for (const Edge& e : rows[size_t(row)]) {
                // The half-open test counts a vertex shared by two edges only once.
                if (y >= e.y0 && y < e.y1) {
                    crossings.emplace_back(e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0), e.direction);
                }
            }
            // Sorted by x, the running count after each crossing decides whether the span up to
            // the next crossing is inside. Example: two nested squares wound the same way give
            // counts 1, 2, 1, so the inner square is filled under winding and left as a hole under
            // alternate.
            std::sort(crossings.begin(), crossings.end());
            int count = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                count += crossings[i].second;
                if (winding ? count == 0 : (count & 1) == 0) {
                    continue;
                }
                // The span is clipped to the rectangle, in columns counted from its left edge.
                const float from = std::clamp(crossings[i].first - float(left), 0.0f, float(width));
                const float to = std::clamp(crossings[i + 1].first - float(left), 0.0f, float(width));
                if (to <= from) {
                    continue;
                }
                // Partial pixels get their exact covered length. Example: a span from 2.25 to 4.5
                // adds 0.75, 1 and 0.5 sixteenths to columns 2, 3 and 4.
                const int a = int(from), b = int(to);
                if (a == b) {
                    line[a] += (to - from) * weight;
                    continue;
                }
                line[a] += (float(a + 1) - from) * weight;
                for (int x = a + 1; x < b; ++x) {
                    line[x] += weight;
                }
                // When the span ends exactly at width, b falls past the row and is skipped.
                if (b < width) {
                    line[b] += (to - float(b)) * weight;
                }
            }
        }
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // Sums are capped at 1, then merged by max with any earlier fill or stroke.
        values[i] = std::max(values[i], std::min(added[i], 1.0f));
    }
}

void GlyphCoverage::addStroke(const GlyphOutline& outline, float dx, float dy, float strokeWidth, bool roundJoins,
                              float miterLimit)
{
    const float h = strokeWidth / 2;
    // A zero, negative or NaN width draws nothing; the negated test also catches NaN.
    if (!(h > 0)) {
        return;
    }
    const std::vector<Segment> segments = segmentsOf(outline, dx, dy);
    std::vector<std::vector<const Segment*>> rows(static_cast<size_t>(height));
    for (const Segment& s : segments) {
        // Each segment is listed in every row it can reach: its vertical extent plus the half
        // width plus one pixel of margin for the box filter.
        const int first = std::max(0, int(std::floor(std::min(s.a.y, s.b.y) - h - 1)) - top);
        const int last = std::min(height - 1, int(std::ceil(std::max(s.a.y, s.b.y) + h + 1)) - top);
        for (int row = first; row <= last; ++row) {
            rows[size_t(row)].push_back(&s);
        }
    }
    for (int row = 0; row < height; ++row) {
        const float py = float(top + row) + 0.5f;
        for (int column = 0; column < width; ++column) {
            const float px = float(left + column) + 0.5f;
            // Farther than this covers nothing.
            float nearest = h + 1;
            for (const Segment* s : rows[size_t(row)]) {
                // Skips segments whose horizontal extent lies farther away than the nearest
                // distance found so far, and the test tightens as that distance shrinks.
                if (px < std::min(s->a.x, s->b.x) - nearest || px > std::max(s->a.x, s->b.x) + nearest) {
                    continue;
                }
                nearest = std::min(nearest, distanceToSegment(px, py, *s));
            }
            float& value = values[size_t(row) * size_t(width) + size_t(column)];
            value = std::max(value, bandCoverage(nearest, h));
        }
    }
    // Round joins, and round ends, already come from the distance band, since every point within h
    // of a vertex is covered.
    if (roundJoins) {
        return;
    }
    std::vector<std::vector<Point>> wedges;
    for (const GlyphOutline::Figure& figure : outline.figures) {
        const std::vector<Point> points = distinctPoints(figure);
        const size_t n = points.size();
        // Fewer than three distinct points leave no corner to join.
        if (n < 3) {
            continue;
        }
        // Closed figures visit every vertex with wrap-around; open figures skip their two end
        // points.
        for (size_t i = figure.closed ? 0 : 1; i < (figure.closed ? n : n - 1); ++i) {
            const Point& prev = points[(i + n - 1) % n];
            const Point& p = points[i];
            const Point& next = points[(i + 1) % n];
            const float l0 = std::hypot(p.x - prev.x, p.y - prev.y);
            const float l1 = std::hypot(next.x - p.x, next.y - p.y);
            const Point d0{(p.x - prev.x) / l0, (p.y - prev.y) / l0};
            const Point d1{(next.x - p.x) / l1, (next.y - p.y) / l1};
            // Nearly straight turns get no wedge.
            if (d0.x * d1.x + d0.y * d1.y > straightCosine) {
                continue;
            }
            // Only the corner point is shifted; the directions stay as they are.
            std::vector<Point> wedge = miterWedge({p.x + dx, p.y + dy}, d0, d1, h, miterLimit);
            if (signedArea(wedge) < 0) {
                std::reverse(wedge.begin(), wedge.end());
            }
            wedges.push_back(std::move(wedge));
        }
    }
    // All wound the same way, so that overlapping wedges add up instead of cancelling.
    fillPolygons(wedges, true);
}

} // namespace Media
