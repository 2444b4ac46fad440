/*
 * Builds a stroke's outline as many small closed polygons written to a Direct2D geometry sink.
 * SvgPathRecorder is itself a geometry sink: it records figures as polylines, flattening curves,
 * and stops recording at maxSvgPathPoints. addSvgStrokeOutline takes such polylines, removes
 * repeated points, cuts them into dashes with dashesOf when a pattern is set, and passes each
 * piece to OutlineWriter. OutlineWriter emits a quadrilateral per segment and a polygon or circle
 * per join and cap, and reports full once maxSvgStrokePieces pieces are written.
 */
#include "media/SvgStrokeOutline.h"

#include "media/CurveFlatten.h"

#include <algorithm>
#include <cmath>

namespace Media {

namespace {

using Point = D2D1_POINT_2F;

constexpr float pi = 3.14159265f;
// Dashes shorter than this share of the outline's size would make millions of pieces; such a
// line is drawn solid.
constexpr float minDashShare = 1.0f / 1000.0f;

class OutlineWriter {
public:
    OutlineWriter(ID2D1GeometrySink* sink, const SvgStroke& stroke, float tolerance)
        : sink(sink), stroke(stroke), half(stroke.width / 2)
    {
        // A chord cut from a circle of radius `half` strays by half·(1 − cos turn), where turn is
        // half the angle step. Solving for the tolerance gives the side count π / turn, clamped to
        // 8–128. For half = 5 and tolerance 0.25, acos(0.95) = 0.3176 rad, which gives 10 sides.
        const float turn = std::acos(std::clamp(1.0f - tolerance / half, -1.0f, 1.0f));
        circleSides = std::clamp(int(std::ceil(pi / std::max(turn, 1e-3f))), 8, 128);
    }

    // Whole polylines (no dashes) keep their closing join.
    void addPolyline(const std::vector<Point>& points, bool closed)
    {
        // A polyline of one point is drawn as a dot in the cap's shape, and a flat cap draws
        // nothing.
        if (points.size() == 1) {
            addDot(points[0]);
            return;
        }
        const size_t count = points.size();
        const size_t segments = closed ? count : count - 1;
        for (size_t i = 0; i < segments && !full(); ++i) {
            addSegment(points[i], points[(i + 1) % count]);
        }
        // A closed polyline gets a join at every vertex, wrapping around. An open one gets joins
        // only at its inner vertices, 1 to count - 2.
        for (size_t i = closed ? 0 : 1; i < (closed ? count : count - 1) && !full(); ++i) {
            addJoin(points[(i + count - 1) % count], points[i], points[(i + 1) % count]);
        }
        if (!closed) {
            // Each cap is given the neighbouring point, so it extends outward past the end.
            addCap(points[0], points[1]);
            addCap(points[count - 1], points[count - 2]);
        }
    }

    bool full() const { return pieces >= maxSvgStrokePieces; }

private:
    void polygon(std::vector<Point> points)
    {
        // The shoelace sum is twice the signed area. Reversing a negative one gives every piece
        // the same winding sign.
        float area = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if (area < 0) {
            std::reverse(points.begin(), points.end());
        }
        sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLines(points.data() + 1, UINT32(points.size() - 1));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        ++pieces;
    }

    void circle(Point centre)
    {
        std::vector<Point> points;
        for (int i = 0; i < circleSides; ++i) {
            const float angle = 2 * pi * float(i) / float(circleSides);
            points.push_back({centre.x + half * std::cos(angle), centre.y + half * std::sin(angle)});
        }
        polygon(std::move(points));
    }

    // A subpath of no length shows only its caps.
    void addDot(Point p)
    {
        if (stroke.cap == D2D1_CAP_STYLE_ROUND) {
            circle(p);
        } else if (stroke.cap == D2D1_CAP_STYLE_SQUARE) {
            polygon({{p.x - half, p.y - half},
                     {p.x + half, p.y - half},
                     {p.x + half, p.y + half},
                     {p.x - half, p.y + half}});
        }
    }

    void addSegment(Point a, Point b)
    {
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 0)) {
            return;
        }
        // `n` is perpendicular to the segment with length `half`, so the quadrilateral covers the
        // full stroke width along the segment.
        const Point n{-(b.y - a.y) / length * half, (b.x - a.x) / length * half};
        polygon({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
    }

    // The cap at `end`, the line coming from `from`.
    void addCap(Point end, Point from)
    {
        const float length = std::hypot(end.x - from.x, end.y - from.y);
        if (!(length > 0)) {
            return;
        }
        // `d` runs along the line and `n` across it, each of length `half`. A square cap extends
        // half a width past the end.
        const Point d{(end.x - from.x) / length * half, (end.y - from.y) / length * half};
        const Point n{-d.y, d.x};
        if (stroke.cap == D2D1_CAP_STYLE_ROUND) {
            circle(end);
        } else if (stroke.cap == D2D1_CAP_STYLE_SQUARE) {
            polygon({{end.x + n.x, end.y + n.y},
                     {end.x + n.x + d.x, end.y + n.y + d.y},
                     {end.x - n.x + d.x, end.y - n.y + d.y},
                     {end.x - n.x, end.y - n.y}});
        }
    }

    void addJoin(Point before, Point p, Point after)
    {
        const float l0 = std::hypot(p.x - before.x, p.y - before.y);
        const float l1 = std::hypot(after.x - p.x, after.y - p.y);
        if (!(l0 > 0 && l1 > 0)) {
            return;
        }
        const Point d0{(p.x - before.x) / l0, (p.y - before.y) / l0};
        const Point d1{(after.x - p.x) / l1, (after.y - p.y) / l1};
        const float cross = d0.x * d1.y - d0.y * d1.x;
        const float dot = d0.x * d1.x + d0.y * d1.y;
        // A straight continuation needs no join. A full reversal has a cross product near 0 but a
        // negative dot product, so it still gets one.
        if (std::abs(cross) < 1e-6f && dot > 0) {
            return;
        }
        if (stroke.join == D2D1_LINE_JOIN_ROUND) {
            circle(p);
            return;
        }
        // The outer side: the normals pointing away from the turn.
        const float side = cross > 0 ? -1.0f : 1.0f;
        const Point n0{-d0.y * side, d0.x * side};
        const Point n1{-d1.y * side, d1.x * side};
        const Point a0{p.x + n0.x * half, p.y + n0.y * half};
        const Point a1{p.x + n1.x * half, p.y + n1.y * half};
        Point m{n0.x + n1.x, n0.y + n1.y};
        const float mLength = std::hypot(m.x, m.y);
        if (stroke.join != D2D1_LINE_JOIN_BEVEL && mLength > 1e-6f) {
            m = {m.x / mLength, m.y / mLength};
            // The miter's length over the stroke's width.
            const float ratio = 1.0f / (n0.x * m.x + n0.y * m.y);
            if (ratio <= stroke.miterLimit) {
                polygon({p, a0, {p.x + m.x * half * ratio, p.y + m.y * half * ratio}, a1});
                return;
            }
        }
        // This bevel is also used when the normals cancel out, which happens when the line doubles
        // back on itself.
        polygon({p, a0, a1});
    }

    ID2D1GeometrySink* sink;
    const SvgStroke& stroke;
    float half;
    int circleSides = 8;
    size_t pieces = 0;
};

// The figure cut into the dashes that are drawn.
std::vector<std::vector<Point>> dashesOf(const SvgPolyline& figure, const std::vector<float>& dashes, float offset,
                                         size_t maxDashes)
{
    float total = 0;
    for (const float dash : dashes) {
        total += dash;
    }
    std::vector<std::vector<Point>> result;
    size_t index = 0;
    // The offset is reduced modulo the pattern and wrapped to be non-negative, then whole entries
    // are skipped. With dashes 5, 3 and offset 7, the line starts 2 into the gap, with 1 left and
    // the pen off.
    float position = std::fmod(offset, total);
    if (position < 0) {
        position += total;
    }
    while (position >= dashes[index]) {
        position -= dashes[index];
        index = (index + 1) % dashes.size();
    }
    float remaining = dashes[index] - position;
    bool on = index % 2 == 0;
    std::vector<Point> current;
    if (on) {
        current.push_back(figure.points[0]);
    }
    const size_t count = figure.points.size();
    const size_t segments = figure.closed ? count : count - 1;
    for (size_t i = 0; i < segments && result.size() < maxDashes; ++i) {
        const Point a = figure.points[i];
        const Point b = figure.points[(i + 1) % count];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        float done = 0;
        // Each time the rest of the segment is longer than what is left of the current entry, the
        // entry ends at a cut. Ending an "on" entry finishes a dash, and ending an "off" one
        // starts the next dash at the cut.
        while (length - done > remaining && result.size() < maxDashes) {
            done += remaining;
            const Point cut = curvePointBetween(a, b, done / length);
            if (on) {
                current.push_back(cut);
                result.push_back(std::move(current));
                current.clear();
            } else {
                current = {cut};
            }
            on = !on;
            index = (index + 1) % dashes.size();
            remaining = dashes[index];
        }
        // The leftover carries into the next segment, so a dash can pass through vertices, each of
        // which is added to it. A dash still open at the end is kept, and on a closed figure it is
        // not joined to the first dash.
        remaining -= length - done;
        if (on) {
            current.push_back(b);
        }
    }
    if (on && !current.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

} // namespace

HRESULT SvgPathRecorder::QueryInterface(REFIID id, void** object)
{
    // These are the three interfaces ID2D1GeometrySink answers to, and each of them gets the same
    // pointer.
    if (id == __uuidof(IUnknown) || id == __uuidof(ID2D1SimplifiedGeometrySink) || id == __uuidof(ID2D1GeometrySink)) {
        *object = static_cast<ID2D1GeometrySink*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void SvgPathRecorder::add(D2D1_POINT_2F point)
{
    // Points past maxSvgPathPoints are dropped without notice.
    if (points < maxSvgPathPoints) {
        figures.back().points.push_back(point);
        ++points;
    }
}

void SvgPathRecorder::BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN)
{
    // A figure is started only while there is room, and it always gets its start point. That makes
    // every recorded figure non-empty, which replay relies on when it reads front().
    if (points < maxSvgPathPoints) {
        figures.emplace_back();
        add(start);
    }
}

void SvgPathRecorder::AddLines(const D2D1_POINT_2F* lines, UINT32 count)
{
    for (UINT32 i = 0; i < count && !figures.empty(); ++i) {
        add(lines[i]);
    }
}

void SvgPathRecorder::flatten(D2D1_POINT_2F p0, D2D1_POINT_2F p1, D2D1_POINT_2F p2, D2D1_POINT_2F p3)
{
    auto add = [this](Point p) { this->add(p); };
    // `more` lets flattening stop early once the point limit is reached.
    auto more = [this] { return points < maxSvgPathPoints; };
    flattenCubic(p0, p1, p2, p3, tolerance, 10, add, more);
}

void SvgPathRecorder::AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count)
{
    for (UINT32 i = 0; i < count && !figures.empty(); ++i) {
        flatten(figures.back().points.back(), beziers[i].point1, beziers[i].point2, beziers[i].point3);
    }
}

void SvgPathRecorder::AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, UINT32 count)
{
    for (UINT32 i = 0; i < count && !figures.empty(); ++i) {
        const Point p0 = figures.back().points.back();
        const Point c = beziers[i].point1;
        const Point p3 = beziers[i].point2;
        // A quadratic is raised to a cubic that traces the same curve: its controls lie two thirds
        // of the way from each end toward the quadratic's control.
        flatten(p0, curvePointBetween(p0, c, 2.0f / 3.0f), curvePointBetween(p3, c, 2.0f / 3.0f), p3);
    }
}

void SvgPathRecorder::EndFigure(D2D1_FIGURE_END end)
{
    if (!figures.empty()) {
        figures.back().closed = end == D2D1_FIGURE_END_CLOSED;
    }
}

void SvgPathRecorder::replay(ID2D1GeometrySink* sink) const
{
    for (const SvgPolyline& figure : figures) {
        sink->BeginFigure(figure.points.front(), D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLines(figure.points.data() + 1, UINT32(figure.points.size() - 1));
        sink->EndFigure(figure.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
}

void addSvgStrokeOutline(ID2D1GeometrySink* sink, const std::vector<SvgPolyline>& figures, SvgStroke stroke,
                         const D2D1_RECT_F& bounds, float tolerance, std::string& note)
{
    float pattern = 0;
    for (const float dash : stroke.dashes) {
        pattern += dash;
    }
    // A pattern shorter than 1/1000 of the bounds' larger side is drawn solid. Bounds 2000 wide
    // turn a pattern shorter than 2 solid.
    if (!stroke.dashes.empty() &&
        pattern < std::max(bounds.right - bounds.left, bounds.bottom - bounds.top) * minDashShare) {
        note = "dash pattern far shorter than its outline";
        stroke.dashes.clear();
    }
    OutlineWriter writer(sink, stroke, tolerance);
    for (const SvgPolyline& figure : figures) {
        // Repeated points turn nowhere.
        SvgPolyline distinct;
        distinct.closed = figure.closed;
        for (const Point& p : figure.points) {
            if (distinct.points.empty() || p.x != distinct.points.back().x || p.y != distinct.points.back().y) {
                distinct.points.push_back(p);
            }
        }
        // A closed figure that repeats its start as its last point loses that copy, so the closing
        // segment and joins see distinct neighbours.
        if (distinct.closed && distinct.points.size() > 1 && distinct.points.front().x == distinct.points.back().x &&
            distinct.points.front().y == distinct.points.back().y) {
            distinct.points.pop_back();
        }
        if (distinct.points.empty()) {
            continue;
        }
        if (stroke.dashes.empty()) {
            // A closed figure of two points is stroked as an open line with caps.
            writer.addPolyline(distinct.points, distinct.closed && distinct.points.size() > 2);
        } else if (distinct.points.size() > 1) {
            for (const std::vector<Point>& dash :
                 dashesOf(distinct, stroke.dashes, stroke.dashOffset, maxSvgStrokePieces)) {
                writer.addPolyline(dash, false);
                if (writer.full()) {
                    break;
                }
            }
        }
        // Once the piece limit is reached, the remaining figures are skipped and `note` says why.
        if (writer.full()) {
            note = "stroke outline of too many pieces";
            return;
        }
    }
}

} // namespace Media
