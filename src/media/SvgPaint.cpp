/*
 * Turns the text of an SVG "fill" or "stroke" into SvgPaint, and SvgPaint into a Direct2D brush.
 * SvgPainter::makeBrush makes a solid brush for a colour. For a reference, it looks the id up in
 * the shared id map and follows the gradient's "href" chain through findGradient and
 * gradientAttribute, collecting the stops and the geometry attributes. It maps bounding-box units
 * into the brush's transform and lays out repeat and reflect spreads as explicit periods
 * (coverPeriods, spreadStops). Depending on Direct2DService, it may also premultiply the stops
 * (premultipliedStops). The painter keeps references to the id map and the stop-colour map, so
 * both must outlive it.
 */
#include "media/SvgPaint.h"

#include "media/Direct2DService.h"
#include "media/SvgGeometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace Media {

using Microsoft::WRL::ComPtr;

namespace {

// A gradient may take its stops and attributes from another by "href"; longer chains and loops
// end here.
constexpr size_t maxGradientChain = 8;

bool isGradient(const SvgXmlElement& element)
{
    return element.name == "linearGradient" || element.name == "radialGradient";
}

float clampPaintUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// A repeating or reflected gradient as a plain one over the periods that cover a shape: the
// stops laid out once a period (backwards in every other one when reflected). Wine's Direct2D
// pads every gradient whatever its extend mode. Periods are bounded, so that a tiny gradient on a
// huge shape cannot make millions of stops: past them the last colour pads.
constexpr size_t maxSpreadStops = 4096;

void coverPeriods(float low, float high, size_t stops, int& first, int& periods)
{
    const float most = float(std::max<size_t>(maxSpreadStops / std::max<size_t>(stops, 1), 1));
    low = std::clamp(std::floor(low), -most, most);
    high = std::clamp(std::ceil(high), low + 1.0f, low + most);
    first = int(low);
    periods = int(high - low);
}

// Period k fills the span [k, k+1] / periods. In a reflected odd period (counted as first + k,
// where -1 % 2 == -1 still counts as odd) the stops are taken in reverse with mirrored positions,
// so the positions keep rising. Two stops at 0 and 1 over two reflected periods give 0:c0, 0.5:c1,
// 0.5:c1, 1:c0.
std::vector<D2D1_GRADIENT_STOP> spreadStops(const std::vector<D2D1_GRADIENT_STOP>& stops, int first, int periods,
                                            bool reflect)
{
    std::vector<D2D1_GRADIENT_STOP> spread;
    for (int k = 0; k < periods; ++k) {
        const bool backwards = reflect && (first + k) % 2 != 0;
        for (size_t i = 0; i < stops.size(); ++i) {
            const D2D1_GRADIENT_STOP& stop = stops[backwards ? stops.size() - 1 - i : i];
            const float within = backwards ? 1.0f - stop.position : stop.position;
            spread.push_back({(float(k) + within) / float(periods), stop.color});
        }
    }
    return spread;
}

// The stops premultiplied. Between two stops of different opacities the straight colours are
// interpolated, as Direct2D and SVG do, in pieces short enough that interpolating their
// premultiplied ends strays by less than a level in 8 bits (of at most a quarter of the square of
// the piece's length).
constexpr size_t maxPremultipliedStops = 512;

std::vector<D2D1_GRADIENT_STOP> premultipliedStops(const std::vector<D2D1_GRADIENT_STOP>& stops)
{
    // Stops with different opacities get pieces - 1 extra stops between them, and the count drops
    // as stops grow: 3 stops allow 8 pieces, 100 stops allow 5, and 600 or more allow 1, which
    // adds nothing.
    const size_t pieces = std::clamp<size_t>(maxPremultipliedStops / std::max<size_t>(stops.size(), 1), 1, 8);
    const auto premultiplied = [](const D2D1_COLOR_F& c) { return D2D1_COLOR_F{c.r * c.a, c.g * c.a, c.b * c.a, c.a}; };
    std::vector<D2D1_GRADIENT_STOP> result;
    for (size_t i = 0; i < stops.size(); ++i) {
        if (i > 0 && stops[i].color.a != stops[i - 1].color.a) {
            const D2D1_GRADIENT_STOP& from = stops[i - 1];
            const D2D1_GRADIENT_STOP& to = stops[i];
            for (size_t k = 1; k < pieces; ++k) {
                const float t = float(k) / float(pieces);
                const auto mix = [t](float a, float b) { return a + (b - a) * t; };
                result.push_back({mix(from.position, to.position),
                                  premultiplied({mix(from.color.r, to.color.r), mix(from.color.g, to.color.g),
                                                 mix(from.color.b, to.color.b), mix(from.color.a, to.color.a)})});
            }
        }
        result.push_back({stops[i].position, premultiplied(stops[i].color)});
    }
    return result;
}

} // namespace

// Text that is neither currentColor nor a colour parseColor accepts leaves Kind::none.
SvgPaint SvgPaint::parse(std::string_view text)
{
    text = trimSvgSpace(text);
    SvgPaint paint;
    // The first ')' ends the reference, and only a local "#id" becomes a reference. Whatever
    // follows the ')' is the fallback, so "url(#g) red" gives the id "g" with red as fallback, and
    // "url(#g) currentColor" sets currentFallback instead.
    if (text.starts_with("url(")) {
        const size_t close = text.find(')');
        if (close == std::string_view::npos) {
            return paint;
        }
        std::string_view reference = trimSvgSpace(text.substr(4, close - 4));
        if (reference.size() >= 2 && (reference.front() == '"' || reference.front() == '\'')) {
            reference = reference.substr(1, reference.size() - 2);
        }
        if (!reference.starts_with("#")) {
            return paint;
        }
        paint.kind = Kind::reference;
        paint.id = std::string(reference.substr(1));
        paint.fallback = SvgGeometry::parseColor(text.substr(close + 1));
        paint.currentFallback = isCurrentColor(text.substr(close + 1));
        return paint;
    }
    if (isCurrentColor(text)) {
        paint.kind = Kind::current;
    } else if (const std::optional<D2D1_COLOR_F> color = SvgGeometry::parseColor(text)) {
        paint.kind = Kind::color;
        paint.color = *color;
    }
    return paint;
}

bool SvgPaint::isCurrentColor(std::string_view text)
{
    text = trimSvgSpace(text);
    constexpr std::string_view keyword = "currentcolor";
    // The sizes are compared first because the three-iterator std::equal reads as many characters
    // from the keyword as the text holds. Only the text is lower-cased, since the keyword is
    // already lower case.
    return text.size() == keyword.size() && std::equal(text.begin(), text.end(), keyword.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A Kind::current paint becomes a plain colour. A reference keeps its id and has only a
// currentColor fallback replaced.
SvgPaint SvgPaint::resolved(const D2D1_COLOR_F& current) const
{
    SvgPaint paint = *this;
    if (kind == Kind::current) {
        paint.kind = Kind::color;
        paint.color = current;
    } else if (currentFallback) {
        paint.fallback = current;
    }
    return paint;
}

// Lengths are split on space, comma, tab, CR and LF, and runs of separators are skipped. An
// unreadable or negative length, a 65th length, or a list that is empty or all zero gives the
// empty list that means solid. "5 3 2" becomes "5 3 2 5 3 2", so dashes keep the even indices and
// gaps the odd ones.
std::vector<float> SvgPainter::parseDashes(std::string_view text, float percentOf)
{
    std::vector<float> dashes;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find_first_of(" ,\t\r\n", pos), text.size());
        if (end > pos) {
            const std::optional<float> length = SvgGeometry::parseLength(text.substr(pos, end - pos), percentOf);
            if (!length || *length < 0.0f || dashes.size() == 64) {
                return {};
            }
            dashes.push_back(*length);
        }
        pos = end + 1;
    }
    if (std::all_of(dashes.begin(), dashes.end(), [](float d) { return d == 0.0f; })) {
        return {};
    }
    if (dashes.size() % 2 != 0) {
        dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    }
    return dashes;
}

// `steps` is the position in the chain, and reaching maxGradientChain ends it, which also breaks
// loops. Only a "#id" that names a gradient is followed.
const SvgXmlElement* SvgPainter::findGradient(const SvgXmlElement& gradient, size_t steps) const
{
    const std::string* href = gradient.find("href");
    if (steps >= maxGradientChain || !href || !href->starts_with("#")) {
        return nullptr;
    }
    const auto found = ids.find(std::string_view(*href).substr(1));
    return found != ids.end() && isGradient(*found->second) ? found->second : nullptr;
}

// Returns the first element along the href chain that has the attribute. If A refers to B and only
// B has "x1", B's value is used.
const std::string* SvgPainter::gradientAttribute(const SvgXmlElement& gradient, std::string_view name) const
{
    const SvgXmlElement* element = &gradient;
    for (size_t steps = 0; element; ++steps) {
        if (const std::string* value = element->find(name)) {
            return value;
        }
        element = findGradient(*element, steps);
    }
    return nullptr;
}

// The colour is black when "stop-color" is absent, unreadable, or currentColor for a stop with no
// entry in the stop-colour map.
D2D1_COLOR_F SvgPainter::stopColor(const SvgXmlElement& stop) const
{
    const D2D1_COLOR_F black = D2D1::ColorF(0, 0, 0, 1);
    const std::string* text = stop.find("stop-color");
    if (!text) {
        return black;
    }
    if (SvgPaint::isCurrentColor(*text)) {
        const auto found = stopColors.find(&stop);
        return found != stopColors.end() ? found->second : black;
    }
    return SvgGeometry::parseColor(*text).value_or(black);
}

ComPtr<ID2D1Brush> SvgPainter::makeBrush(ID2D1RenderTarget* target, const SvgPaint& paint, float opacity,
                                         const D2D1_RECT_F& bounds, std::string& note) const
{
    // A "none" paint or a zero opacity gets no brush, so nothing is drawn.
    if (paint.kind == SvgPaint::Kind::none || opacity <= 0.0f) {
        return nullptr;
    }
    // A solid brush carries the opacity in its alpha. A gradient brush carries it in its brush
    // properties instead.
    const auto solid = [&](D2D1_COLOR_F color) -> ComPtr<ID2D1Brush> {
        color.a *= opacity;
        ComPtr<ID2D1SolidColorBrush> brush;
        return SUCCEEDED(target->CreateSolidColorBrush(color, &brush)) ? brush : nullptr;
    };
    if (paint.kind == SvgPaint::Kind::color) {
        return solid(paint.color);
    }
    // An id that is missing, or that names an element other than a gradient, falls back to the
    // fallback colour or to nothing. A non-gradient target is named in `note`, for example
    // "<pattern> paint".
    const auto found = ids.find(paint.id);
    if (found == ids.end() || !isGradient(*found->second)) {
        if (found != ids.end()) {
            note = "<" + found->second->name + "> paint";
        }
        return paint.fallback ? solid(*paint.fallback) : nullptr;
    }
    const SvgXmlElement& gradient = *found->second;

    // The stops of the first gradient along the chain that has any.
    std::vector<D2D1_GRADIENT_STOP> stops;
    // Offsets are clamped to 0–1 and never fall below the stop before, so offsets 0.5 then 0.2
    // both become 0.5. An unreadable offset counts as 0, and "stop-opacity" multiplies the
    // colour's alpha.
    const SvgXmlElement* holder = &gradient;
    for (size_t steps = 0; holder && stops.empty(); ++steps) {
        for (const SvgXmlElement& child : holder->children) {
            if (child.name != "stop") {
                continue;
            }
            const std::string* offsetText = child.find("offset");
            float offset =
                offsetText ? clampPaintUnit(SvgGeometry::parseLength(*offsetText, 1.0f).value_or(0.0f)) : 0.0f;
            if (!stops.empty()) {
                offset = std::max(offset, stops.back().position);
            }
            D2D1_COLOR_F color = stopColor(child);
            const std::string* opacityText = child.find("stop-opacity");
            color.a *= opacityText ? clampPaintUnit(SvgGeometry::parseLength(*opacityText, 1.0f).value_or(1.0f)) : 1.0f;
            stops.push_back({offset, color});
        }
        holder = findGradient(*holder, steps);
    }
    // No stops at all draw nothing, and a single stop is just its colour.
    if (stops.empty()) {
        return nullptr;
    }
    if (stops.size() == 1) {
        return solid(stops[0].color);
    }

    const std::string* units = gradientAttribute(gradient, "gradientUnits");
    // Bounding-box units apply unless the value is exactly "userSpaceOnUse". A box with no width
    // or no height cannot be mapped onto, so nothing is drawn.
    const bool boxUnits = !units || *units != "userSpaceOnUse";
    const float boxWidth = bounds.right - bounds.left, boxHeight = bounds.bottom - bounds.top;
    if (boxUnits && !(boxWidth > 0.0f && boxHeight > 0.0f)) {
        return nullptr;
    }
    // In box units a percentage is of the unit square. In user space it is of the viewport, and a
    // radius is of its diagonal divided by √2: a 300×400 viewport gives 500 / 1.414 ≈ 353.6.
    const float percentX = boxUnits ? 1.0f : viewportWidth;
    const float percentY = boxUnits ? 1.0f : viewportHeight;
    const float percentR = boxUnits ? 1.0f : std::hypot(viewportWidth, viewportHeight) / std::sqrt(2.0f);
    const auto number = [&](const char* name, float percentOf, float fallback) {
        const std::string* text = gradientAttribute(gradient, name);
        return text ? SvgGeometry::parseLength(*text, percentOf).value_or(fallback) : fallback;
    };
    D2D1::Matrix3x2F transform = D2D1::Matrix3x2F::Identity();
    if (const std::string* text = gradientAttribute(gradient, "gradientTransform")) {
        if (const std::optional<D2D1_MATRIX_3X2_F> m = SvgGeometry::parseTransform(*text)) {
            transform = *D2D1::Matrix3x2F::ReinterpretBaseType(&*m);
        }
    }
    // Row-vector order applies gradientTransform first, then scales the unit square onto the box
    // and moves it to the box's corner. For a box from (10,20) to (110,70), the unit point (1,0)
    // lands on (110,20).
    if (boxUnits) {
        transform = transform * D2D1::Matrix3x2F::Scale(boxWidth, boxHeight) *
                    D2D1::Matrix3x2F::Translation(bounds.left, bounds.top);
    }
    const std::string* spread = gradientAttribute(gradient, "spreadMethod");
    const bool reflect = spread && *spread == "reflect";
    const bool repeat = reflect || (spread && *spread == "repeat");
    // The transform goes into the brush, so start, end, centre and radius stay in the gradient's
    // own space.
    const D2D1_BRUSH_PROPERTIES properties = D2D1::BrushProperties(opacity, transform);
    // The bounds in the gradient's own space, where its vector runs.
    D2D1::Matrix3x2F inverse = transform;
    // A transform that cannot be inverted leaves the corners unmapped, and the spread stays a
    // single padded period.
    const bool invertible = inverse.Invert();
    const D2D1_POINT_2F corners[] = {{bounds.left, bounds.top},
                                     {bounds.right, bounds.top},
                                     {bounds.left, bounds.bottom},
                                     {bounds.right, bounds.bottom}};
    // Where the platform would draw the stops as given into the premultiplied target, showing a
    // stop's colour at full strength whatever its opacity, they go in premultiplied.
    const std::vector<D2D1_GRADIENT_STOP> drawn =
        System::Singleton<Direct2DService>::get().premultipliesGradientStops() ? stops : premultipliedStops(stops);
    // Every collection is clamped, because any repetition is already laid out in the stops.
    const auto collection = [&](int first, int periods) -> ComPtr<ID2D1GradientStopCollection> {
        const std::vector<D2D1_GRADIENT_STOP> spread = spreadStops(drawn, first, periods, reflect);
        ComPtr<ID2D1GradientStopCollection> made;
        return SUCCEEDED(target->CreateGradientStopCollection(spread.data(), UINT32(spread.size()), D2D1_GAMMA_2_2,
                                                              D2D1_EXTEND_MODE_CLAMP, &made))
                   ? made
                   : nullptr;
    };
    if (gradient.name == "linearGradient") {
        // By default the vector runs horizontally, from 0 to 100% of the box, or to the viewport's
        // width in user units.
        D2D1_POINT_2F start{number("x1", percentX, 0.0f), number("y1", percentY, 0.0f)};
        D2D1_POINT_2F end{number("x2", percentX, boxUnits ? 1.0f : viewportWidth), number("y2", percentY, 0.0f)};
        const float ax = end.x - start.x, ay = end.y - start.y;
        const float lengthSquared = ax * ax + ay * ay;
        // A vector of zero length, or one that is not a number, has no direction, so the last
        // stop's colour fills the shape.
        if (!(lengthSquared > 0.0f)) {
            return solid(stops.back().color);
        }
        int first = 0, periods = 1;
        // Each corner is projected onto the vector as t, which is 0 at start and 1 at end. The
        // vector is then stretched to cover the periods that were chosen: with first = -1 and
        // periods = 4, start moves back one vector length and end lands at start + 3 vectors.
        if (repeat && invertible) {
            float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
            for (const D2D1_POINT_2F& corner : corners) {
                const D2D1_POINT_2F p = inverse.TransformPoint(corner);
                const float t = ((p.x - start.x) * ax + (p.y - start.y) * ay) / lengthSquared;
                low = std::min(low, t);
                high = std::max(high, t);
            }
            coverPeriods(low, high, drawn.size(), first, periods);
            end = {start.x + ax * float(first + periods), start.y + ay * float(first + periods)};
            start = {start.x + ax * float(first), start.y + ay * float(first)};
        }
        const ComPtr<ID2D1GradientStopCollection> made = collection(first, periods);
        ComPtr<ID2D1LinearGradientBrush> brush;
        return made && SUCCEEDED(target->CreateLinearGradientBrush({start, end}, properties, made.Get(), &brush))
                   ? brush
                   : nullptr;
    }
    // Centre and radius default to 50%, which is 0.5 of the box, or half the viewport and half the
    // reference radius in user units.
    const float half = boxUnits ? 0.5f : 0.0f;
    const float cx = number("cx", percentX, boxUnits ? half : viewportWidth / 2);
    const float cy = number("cy", percentY, boxUnits ? half : viewportHeight / 2);
    const float r = number("r", percentR, boxUnits ? half : percentR / 2);
    if (!(r > 0.0f)) {
        return solid(stops.back().color);
    }
    const float fx = number("fx", percentX, cx), fy = number("fy", percentY, cy);
    int first = 0, periods = 1;
    // `high` is the farthest corner's distance from the focus, measured in radii. Periods always
    // start at 0 here, and the radius grows by the period count so that each period still spans r.
    if (repeat && invertible) {
        float high = 0.0f;
        for (const D2D1_POINT_2F& corner : corners) {
            const D2D1_POINT_2F p = inverse.TransformPoint(corner);
            high = std::max(high, std::hypot(p.x - fx, p.y - fy) / r);
        }
        coverPeriods(0.0f, high, drawn.size(), first, periods);
    }
    const ComPtr<ID2D1GradientStopCollection> made = collection(first, periods);
    const float radius = r * float(periods);
    ComPtr<ID2D1RadialGradientBrush> brush;
    // Direct2D takes the focus as an offset from the centre. The same radius on both axes draws a
    // circle, which the brush transform can still stretch.
    return made && SUCCEEDED(target->CreateRadialGradientBrush({{cx, cy}, {fx - cx, fy - cy}, radius, radius},
                                                               properties, made.Get(), &brush))
               ? brush
               : nullptr;
}

} // namespace Media
