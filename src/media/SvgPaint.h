#pragma once

#include "media/SvgXml.h"

#include <d2d1.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Media {

// The elements of an SVG drawing by their "id" (the first of a name wins).
using SvgIdMap = std::unordered_map<std::string_view, const SvgXmlElement*>;
// The "color" that a gradient stop's "currentColor" names, by stop.
using SvgStopColorMap = std::unordered_map<const SvgXmlElement*, D2D1_COLOR_F>;

// A "fill" or "stroke": nothing, a plain colour, the element's "color" ("currentColor"), or a
// reference to a paint server ("url(#id)", with the colour used when the reference is missing).
struct SvgPaint {
    enum class Kind { none, color, current, reference };
    Kind kind = Kind::none;
    D2D1_COLOR_F color{};
    std::string id;
    std::optional<D2D1_COLOR_F> fallback;
    // The fallback is "currentColor".
    bool currentFallback = false;

    static SvgPaint parse(std::string_view text);
    static SvgPaint solid(const D2D1_COLOR_F& color) { return {Kind::color, color, {}, {}}; }
    // "currentColor" (any case).
    static bool isCurrentColor(std::string_view text);
    // The paint with "currentColor" replaced by the colour.
    SvgPaint resolved(const D2D1_COLOR_F& current) const;
};

// How a stroke is drawn.
struct SvgStroke {
    float width = 1.0f;
    // In user units; empty for a solid line.
    std::vector<float> dashes;
    float dashOffset = 0.0f;
    D2D1_CAP_STYLE cap = D2D1_CAP_STYLE_FLAT;
    D2D1_LINE_JOIN join = D2D1_LINE_JOIN_MITER_OR_BEVEL;
    float miterLimit = 4.0f;
};

// The paint of a shape whose outline has the bounds given (in the shape's user space), found
// by "id". `note` names what cannot be drawn (it is logged once).
class SvgPainter {
public:
    SvgPainter(const SvgIdMap& ids, const SvgStopColorMap& stopColors, float viewportWidth, float viewportHeight)
        : ids(ids), stopColors(stopColors), viewportWidth(viewportWidth), viewportHeight(viewportHeight)
    {
    }

    // Null when the paint draws nothing.
    Microsoft::WRL::ComPtr<ID2D1Brush> makeBrush(ID2D1RenderTarget* target, const SvgPaint& paint, float opacity,
                                                 const D2D1_RECT_F& bounds, std::string& note) const;
    // Lengths with a unit or percentage: "1, 2 3" (an odd count is repeated); empty for "none"
    // or anything negative, unreadable or all zero.
    static std::vector<float> parseDashes(std::string_view text, float percentOf);

private:
    const SvgXmlElement* findGradient(const SvgXmlElement& gradient, size_t steps) const;
    const std::string* gradientAttribute(const SvgXmlElement& gradient, std::string_view name) const;

    D2D1_COLOR_F stopColor(const SvgXmlElement& stop) const;

    const SvgIdMap& ids;
    const SvgStopColorMap& stopColors;
    float viewportWidth, viewportHeight;
};

} // namespace Media
