/*
 * Rebuilds a Direct2D geometry's outline as straight edges through the simplified sink callbacks,
 * then rasterises it on its own to give tests reference pixels and an ink centre. Beziers are cut
 * into 16 lines, each figure is closed back to its start, and zero-length pieces are dropped. draw
 * samples 8 x 8 points in each pixel and paints the fill where the nonzero winding rule puts the
 * point inside, otherwise the stroke within half the stroke width. inkCentre renders in white and
 * takes the alpha-weighted centre through inkCentreOf. Edges build up over every figure the sink
 * receives.
 */
#pragma once

#include <d2d1.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

// The alpha-weighted centre of a picture's ink.
struct Centre {
    double x, y;
};
// Weights each pixel centre (px + 0.5, py + 0.5) by its alpha; one pixel at (2, 1) with alpha 1
// gives (2.5, 1.5). The total alpha must be nonzero.
inline Centre inkCentreOf(int width, int height, const std::function<float(int, int)>& alpha)
{
    double sum = 0, x = 0, y = 0;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const double a = alpha(px, py);
            sum += a;
            x += a * (px + 0.5);
            y += a * (py + 0.5);
        }
    }
    return {x / sum, y / sum};
}

// An outline drawn independently: the glyph's curves cut into many straight pieces, every pixel
// sampled on a grid (inside the fill by winding number, inside the stroke by distance), the
// outline's colour under the fill's. Premultiplied RGBA.
class OutlineReference final : public ID2D1SimplifiedGeometrySink {
public:
    struct Point {
        double x, y;
    };
    // Direction from a to b sets the sign of an edge's winding.
    struct Edge {
        Point a, b;
    };
    enum class Corners { Round, Square };

    // The sink is used as a plain C++ object: no other interface is offered and the reference
    // counts stay at 1.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The fill mode is ignored; inside always uses the nonzero rule.
    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    // The start is kept so EndFigure can close the figure.
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN) override { start = pen = {p.x, p.y}; }
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT32 count) override
    {
        for (UINT32 i = 0; i < count; ++i) {
            lineTo({points[i].x, points[i].y});
        }
    }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override
    {
        for (UINT32 i = 0; i < count; ++i) {
            const Point p0 = pen, p1{beziers[i].point1.x, beziers[i].point1.y},
                        p2{beziers[i].point2.x, beziers[i].point2.y}, p3{beziers[i].point3.x, beziers[i].point3.y};
            // Steps t = 1/16 to 1; at t = 1 only p3 remains, so the pen ends exactly on the
            // segment's end point.
            for (int step = 1; step <= 16; ++step) {
                const double t = step / 16.0, u = 1 - t;
                lineTo({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                        u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
            }
        }
    }
    // Closing adds a line back to the start unless the pen is already there.
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END) override { lineTo(start); }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

    // 8 x 8 samples a pixel over [0, width) x [0, height), the outline's origin at (ox, oy).
    std::vector<std::array<float, 4>> draw(int width, int height, double ox, double oy, double strokeWidth,
                                           Corners corners, const std::array<float, 4>& fill,
                                           const std::array<float, 4>& stroke) const
    {
        std::vector<std::array<float, 4>> pixels(size_t(width) * height);
        // The stroke is centred on the outline, half its width on each side.
        const double h = strokeWidth / 2;
        for (int y = 0; y < height; ++y) {
            // Only edges this row can reach.
            std::vector<Edge> nearby;
            for (const Edge& e : edges) {
                // An edge stays when its y range, widened by h, overlaps this row's band [y, y +
                // 1) in outline coordinates; every sample of the row lies in that band.
                if (std::min(e.a.y, e.b.y) - h <= y + 1 - oy && std::max(e.a.y, e.b.y) + h >= y - oy) {
                    nearby.push_back(e);
                }
            }
            for (int x = 0; x < width; ++x) {
                std::array<float, 4> sum{};
                for (int sy = 0; sy < 8; ++sy) {
                    for (int sx = 0; sx < 8; ++sx) {
                        // Sub-sample centres, e.g. sx = 0 at 1/16 across, moved into outline
                        // coordinates by the origin.
                        const Point p{x + (sx + 0.5) / 8 - ox, y + (sy + 0.5) / 8 - oy};
                        // The fill is tested first, so the stroke shows only outside the fill.
                        const std::array<float, 4>* colour = inside(nearby, p)                 ? &fill
                                                             : nearEdge(nearby, p, h, corners) ? &stroke
                                                                                               : nullptr;
                        if (colour != nullptr) {
                            const float a = (*colour)[3];
                            // Each sample adds colour times alpha over 64, which premultiplies and
                            // averages; full coverage by {1, 1, 1, 0.5} gives {0.5, 0.5, 0.5,
                            // 0.5}.
                            sum = {sum[0] + (*colour)[0] * a / 64, sum[1] + (*colour)[1] * a / 64,
                                   sum[2] + (*colour)[2] * a / 64, sum[3] + a / 64};
                        }
                    }
                }
                pixels[size_t(y) * width + x] = sum;
            }
        }
        return pixels;
    }

    // The ink's alpha-weighted centre in the outline's own coordinates.
    Point inkCentre(double strokeWidth, Corners corners) const
    {
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const Edge& e : edges) {
            left = std::min({left, e.a.x, e.b.x});
            top = std::min({top, e.a.y, e.b.y});
            right = std::max({right, e.a.x, e.b.x});
            bottom = std::max({bottom, e.a.y, e.b.y});
        }
        // A margin of the stroke width plus 2 pixels holds the stroke's h on each side with room
        // to spare.
        const double margin = strokeWidth + 2;
        const int width = int(right - left + 2 * margin), height = int(bottom - top + 2 * margin);
        const auto pixels =
            draw(width, height, margin - left, margin - top, strokeWidth, corners, {1, 1, 1, 1}, {1, 1, 1, 1});
        const Centre centre =
            inkCentreOf(width, height, [&](int x, int y) { return pixels[size_t(y) * width + x][3]; });
        // Subtracting the drawing origin returns to outline coordinates.
        return {centre.x - (margin - left), centre.y - (margin - top)};
    }

private:
    void lineTo(Point p)
    {
        // Dropping zero-length pieces keeps nearEdge from dividing by a zero edge length.
        if (p.x != pen.x || p.y != pen.y) {
            edges.push_back({pen, p});
        }
        pen = p;
    }
    static bool inside(const std::vector<Edge>& nearby, Point p)
    {
        int winding = 0;
        for (const auto& [a, b] : nearby) {
            // Counts edges crossing the sample's height; the <= test counts a shared vertex once
            // and never counts horizontal edges.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                const double x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
                // Only crossings to the right of the sample count, as for a ray cast in +x.
                if (x > p.x) {
                    // Edges going toward larger y add 1 and the others subtract 1; any nonzero
                    // total is inside.
                    winding += a.y < b.y ? 1 : -1;
                }
            }
        }
        return winding != 0;
    }
    // Round corners: within h of the outline (a disc swept along it); square corners: within h
    // along each axis, which is the stroke of an outline of right angles with miter joins.
    static bool nearEdge(const std::vector<Edge>& nearby, Point p, double h, Corners corners)
    {
        for (const auto& [a, b] : nearby) {
            if (corners == Corners::Square) {
                // The edge's bounding box grown by h on every side.
                if (p.x >= std::min(a.x, b.x) - h && p.x <= std::max(a.x, b.x) + h && p.y >= std::min(a.y, b.y) - h &&
                    p.y <= std::max(a.y, b.y) + h) {
                    return true;
                }
                continue;
            }
            const double ex = b.x - a.x, ey = b.y - a.y;
            // Projects the sample onto the edge and clamps to its ends, so the distance is to the
            // nearest point of the segment.
            const double t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            if (std::hypot(p.x - a.x - ex * t, p.y - a.y - ey * t) <= h) {
                return true;
            }
        }
        return false;
    }

    std::vector<Edge> edges;
    Point start{}, pen{};
};
