#pragma once

#include <d2d1.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace Media {

// Parsing of the SVG attribute values figures use. Every parser refuses non-finite numbers.
namespace SvgGeometry {

// A plain colour: "#rgb", "#rrggbb", "rgb(r, g, b)", "rgba(r, g, b, a)" (numbers or percentages)
// or one of the 147 colour keywords, in any case. "none", "currentColor", references and unknown
// text give no colour.
std::optional<D2D1_COLOR_F> parseColor(std::string_view text);
// A number, optionally followed by "px" or, relative to `percentOf`, "%".
std::optional<float> parseLength(std::string_view text, float percentOf);
// A transform list; an invalid one gives no matrix.
std::optional<D2D1_MATRIX_3X2_F> parseTransform(std::string_view text);
// "min-x min-y width height" with a positive size.
std::optional<D2D1_RECT_F> parseViewBox(std::string_view text);
// Feeds path data to the sink (figures begun filled); stops at the first error, as SVG renders
// the path up to it, or when the segment budget is spent (each segment takes one). Arcs become
// cubic curves. False when nothing valid was read.
bool addPathData(ID2D1GeometrySink* sink, std::string_view data, size_t& budget);
// A polygon's or polyline's "points".
bool addPoints(ID2D1GeometrySink* sink, std::string_view points, bool closed, size_t& budget);

} // namespace SvgGeometry

} // namespace Media
