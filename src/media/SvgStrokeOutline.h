#pragma once

#include "media/SvgPaint.h"

#include <d2d1.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Media {

struct SvgPolyline {
    std::vector<D2D1_POINT_2F> points;
    bool closed = false;
};

// Records what is written into a geometry sink as polylines, curves flattened to within
// `tolerance`, at most `maxSvgPathPoints` points (a path of huge curves stops there). Lives on the
// stack for one use, so it counts no references.
class SvgPathRecorder final : public ID2D1GeometrySink {
public:
    explicit SvgPathRecorder(float tolerance) : tolerance(tolerance) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN) override;
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* lines, UINT32 count) override;
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override;
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override;
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    void STDMETHODCALLTYPE AddLine(D2D1_POINT_2F point) override { AddLines(&point, 1); }
    void STDMETHODCALLTYPE AddBezier(const D2D1_BEZIER_SEGMENT* bezier) override { AddBeziers(bezier, 1); }
    void STDMETHODCALLTYPE AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* bezier) override
    {
        AddQuadraticBeziers(bezier, 1);
    }
    void STDMETHODCALLTYPE AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, UINT32 count) override;
    void STDMETHODCALLTYPE AddArc(const D2D1_ARC_SEGMENT* arc) override { AddLines(&arc->point, 1); }

    std::vector<SvgPolyline> figures;

    // Writes the polylines into a sink as figures of lines, to be filled. Wine's Direct2D draws a
    // cubic curve as one quadratic, which strays from a circle by up to 1 % of its radius.
    void replay(ID2D1GeometrySink* sink) const;

private:
    void add(D2D1_POINT_2F point);

    void flatten(D2D1_POINT_2F p0, D2D1_POINT_2F p1, D2D1_POINT_2F p2, D2D1_POINT_2F p3);

    float tolerance;
    size_t points = 0;
};

inline constexpr size_t maxSvgPathPoints = 1000000;

// Writes the outline of a stroke along the polylines into the sink as polygons to be filled by
// nonzero winding: Wine's Direct2D draws every stroke solid with flat ends and miter joins,
// whatever its style, so the caps, joins, miter limit and dashes of SVG are made here. Curves of
// round caps and joins stay within `tolerance`. A dash pattern far shorter than the outline's
// `bounds` is drawn solid; the outline stops at `maxSvgStrokePieces` polygons (both set `note`).
void addSvgStrokeOutline(ID2D1GeometrySink* sink, const std::vector<SvgPolyline>& figures, SvgStroke stroke,
                         const D2D1_RECT_F& bounds, float tolerance, std::string& note);

inline constexpr size_t maxSvgStrokePieces = 200000;

} // namespace Media
