#pragma once

#include <d2d1_1.h>
#include <dwrite.h>

#include <cstdint>
#include <vector>

namespace Media {

// A glyph's outline as polygons in pixels, its curves flattened finely enough that neither a fill
// nor a stroke along it shows a corner.
struct GlyphOutline {
    struct Point {
        float x = 0, y = 0;
    };
    struct Figure {
        std::vector<Point> points;
        bool closed = true;
    };
    std::vector<Figure> figures;
    // Nonzero winding; false: alternate.
    bool winding = true;

    // The outline of one glyph at em size, its origin on the baseline at (0, 0); throws with the
    // place given when the font face fails.
    static GlyphOutline fromFontFace(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place);
    // The box holding every point; empty (right < left) without any.
    D2D1_RECT_F bounds() const;
};

// Coverage (0 to 1) of whole pixels over a rectangle, anti-aliased: the glyph's fill and its
// stroke as the outline's draw with a pen of a width gives them. Built on the calling thread.
class GlyphCoverage {
public:
    GlyphCoverage(int left, int top, int width, int height);

    // The fill by the outline's rule, moved by (dx, dy).
    void addFill(const GlyphOutline& outline, float dx, float dy);
    // Every point within width / 2 of the outline; where the outline turns, round joins, or
    // miter joins cut at miterLimit half widths from the corner.
    void addStroke(const GlyphOutline& outline, float dx, float dy, float width, bool roundJoins, float miterLimit);

    float at(int x, int y) const { return values[size_t(y - top) * size_t(width) + size_t(x - left)]; }

    const int left, top, width, height;

private:
    void fillPolygons(const std::vector<std::vector<GlyphOutline::Point>>& polygons, bool winding);

    std::vector<float> values;
};

} // namespace Media
