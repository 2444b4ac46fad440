/*
 * Turns SVG attribute text (colours, lengths, transform lists, view boxes, path data and point
 * lists) into Direct2D values and geometry. Every parser reads its numbers through NumberReader,
 * which walks a string view along SVG's number grammar. The path and point parsers push figures
 * into a caller's ID2D1GeometrySink and spend a segment budget that the caller passes by
 * reference, so a single budget can bound several calls. Arcs are turned into cubic curves by
 * addArc. Value parsers give std::nullopt on any unreadable part, while the path parser keeps
 * whatever it read before the first error.
 */
#include "media/SvgGeometry.h"

#include "media/SvgColorNames.h"
#include "media/SvgXml.h"

#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Media::SvgGeometry {

namespace {

// A float constant; addArc computes in double, so its angles carry only this float precision of
// pi.
constexpr float pi = 3.14159265358979f;

// Only these four count as white space; any other character, form feed included, ends a run of
// separators.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Numbers separated by white space and at most one comma, as SVG lists them.
class NumberReader {
public:
    // Holds a view, not a copy, so the text must outlive the reader.
    explicit NumberReader(std::string_view text) : text_(text) {}

    // Spaces, then at most one comma, then spaces: "1 , 2" has one separator, but in "1,,2" the
    // second comma stays and the next number() fails on it.
    void skipSeparators()
    {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            while (pos_ < text_.size() && isSpace(text_[pos_])) {
                ++pos_;
            }
        }
    }

    // Consumes trailing separators, so "1 2 ," counts as ended after the comma.
    bool atEnd()
    {
        skipSeparators();
        return pos_ >= text_.size();
    }

    // Gives '\0' past the end, which no caller compares against, so reading past the end simply
    // fails.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void advance() { ++pos_; }

    bool startsNumber()
    {
        skipSeparators();
        const char c = peek();
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }

    // Finds the token's end before converting, so strtod sees only sign, digits, an optional
    // fraction and an exponent that has digits ("2e" reads 2 and leaves the "e"). At least one
    // digit is needed, so "-.5" reads but "." does not. On failure the position stays just after
    // the skipped separators. Example: "1.5e3px" gives 1500 and leaves "px".
    std::optional<float> number()
    {
        skipSeparators();
        size_t end = pos_;
        if (end < text_.size() && (text_[end] == '-' || text_[end] == '+')) {
            ++end;
        }
        bool digits = false;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
            ++end;
            digits = true;
        }
        if (end < text_.size() && text_[end] == '.') {
            ++end;
            while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
                ++end;
                digits = true;
            }
        }
        if (!digits) {
            return std::nullopt;
        }
        if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
            size_t exponent = end + 1;
            if (exponent < text_.size() && (text_[exponent] == '-' || text_[exponent] == '+')) {
                ++exponent;
            }
            if (exponent < text_.size() && text_[exponent] >= '0' && text_[exponent] <= '9') {
                end = exponent;
                while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
                    ++end;
                }
            }
        }
        const std::string digitsText(text_.substr(pos_, end - pos_));
        const double value = std::strtod(digitsText.c_str(), nullptr);
        // Rejects infinities and magnitudes above 1e9, so later float coordinate math stays
        // finite.
        if (!std::isfinite(value) || std::fabs(value) > 1e9) {
            return std::nullopt;
        }
        pos_ = end;
        return static_cast<float>(value);
    }

    // An arc flag: a single 0 or 1, which may run into the next number.
    std::optional<bool> flag()
    {
        skipSeparators();
        const char c = peek();
        if (c != '0' && c != '1') {
            return std::nullopt;
        }
        ++pos_;
        return c == '1';
    }

    // The unread remainder, untrimmed: for "5 px" this is " px", which parseLength refuses.
    std::string_view rest() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// The two flags of an arc command.
struct ArcFlags {
    bool large = false;
    bool sweep = false;
};

// The SVG arc from the current point to (x, y) as cubic curves (the endpoint-to-centre
// conversion SVG defines for arcs, radii scaled up when too small).
void addArc(ID2D1GeometrySink* sink, D2D1_POINT_2F from, float rx, float ry, float rotation, ArcFlags flags,
            D2D1_POINT_2F to)
{
    const bool large = flags.large;
    const bool sweep = flags.sweep;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0.0f || ry == 0.0f || (from.x == to.x && from.y == to.y)) {
        sink->AddLine(to);
        return;
    }
    const double phi = rotation * pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (from.x - to.x) / 2.0;
    const double dy = (from.y - to.y) / 2.0;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    double a = rx;
    double b = ry;
    const double lambda = (x1 * x1) / (a * a) + (y1 * y1) / (b * b);
    if (lambda > 1.0) {
        a *= std::sqrt(lambda);
        b *= std::sqrt(lambda);
    }
    const double numerator = a * a * b * b - a * a * y1 * y1 - b * b * x1 * x1;
    const double denominator = a * a * y1 * y1 + b * b * x1 * x1;
    // Of the two centres that fit, flipping the sign picks the one the flags ask for when large
    // equals sweep.
    double factor = denominator > 0.0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0.0;
    if (large == sweep) {
        factor = -factor;
    }
    const double cx1 = factor * a * y1 / b;
    const double cy1 = -factor * b * x1 / a;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2.0;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2.0;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double start = angle(1.0, 0.0, (x1 - cx1) / a, (y1 - cy1) / b);
    double delta = angle((x1 - cx1) / a, (y1 - cy1) / b, (-x1 - cx1) / a, (-y1 - cy1) / b);
    if (!sweep && delta > 0.0) {
        delta -= 2.0 * pi;
    } else if (sweep && delta < 0.0) {
        delta += 2.0 * pi;
    }
    // Each cubic spans at most a quarter turn; the 1e-6 keeps an exact quarter at one segment
    // despite rounding. With |delta| under 2*pi this gives at most four segments.
    const int segments = static_cast<int>(std::ceil(std::fabs(delta) / (pi / 2.0) - 1e-6));
    const double step = delta / std::max(segments, 1);
    // The control distance for one step of a unit circle, scaled by a and b inside the curve
    // points.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    // The ellipse point at parameter t moved by (du, dv) in the ellipse's own axes.
    const auto point = [&](double px, double py) {
        return D2D1::Point2F(static_cast<float>(cosPhi * px - sinPhi * py + cx),
                             static_cast<float>(sinPhi * px + cosPhi * py + cy));
    };
    const int count = std::max(segments, 1);
    double t = start;
    for (int i = 0; i < count; ++i) {
        const double next = t + step;
        D2D1_BEZIER_SEGMENT bezier;
        bezier.point1 = point(a * (std::cos(t) - k * std::sin(t)), b * (std::sin(t) + k * std::cos(t)));
        bezier.point2 = point(a * (std::cos(next) + k * std::sin(next)), b * (std::sin(next) - k * std::cos(next)));
        // The last curve ends exactly on `to`, so the caller's `current = to` meets it without a
        // rounding gap.
        bezier.point3 = i + 1 == count ? to : point(a * std::cos(next), b * std::sin(next));
        sink->AddBezier(bezier);
        t = next;
    }
}

} // namespace

// Tried in order: "#rgb", "#rrggbb", rgb()/rgba(), then keywords. A negative hexDigit result
// rejects the whole colour. Each short digit is multiplied by 17, so "#a" becomes 0xaa.
std::optional<D2D1_COLOR_F> parseColor(std::string_view text)
{
    text = trimSvgSpace(text);
    if (text.size() == 4 && text[0] == '#') {
        int v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = System::hexDigit(text[1 + i]);
            if (v[i] < 0) {
                return std::nullopt;
            }
        }
        return D2D1::ColorF(v[0] * 17 / 255.0f, v[1] * 17 / 255.0f, v[2] * 17 / 255.0f, 1.0f);
    }
    if (text.size() == 7 && text[0] == '#') {
        float v[3];
        for (int i = 0; i < 3; ++i) {
            const int high = System::hexDigit(text[1 + 2 * i]);
            const int low = System::hexDigit(text[2 + 2 * i]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            v[i] = (high * 16 + low) / 255.0f;
        }
        return D2D1::ColorF(v[0], v[1], v[2], 1.0f);
    }
    // The prefix must be lower case with no space before "("; the reader gets only the text
    // between the brackets.
    const bool withAlpha = text.starts_with("rgba(");
    if ((withAlpha || text.starts_with("rgb(")) && text.ends_with(")")) {
        NumberReader reader(text.substr(withAlpha ? 5 : 4, text.size() - (withAlpha ? 6 : 5)));
        float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < (withAlpha ? 4 : 3); ++i) {
            const std::optional<float> value = reader.number();
            if (!value) {
                return std::nullopt;
            }
            // The percent sign must touch the number: in "50 %" the "%" is left for the next read,
            // which fails. Percentages divide by 100; plain red, green and blue divide by 255;
            // plain alpha is kept. Example: "rgba(255, 50%, 0, 0.5)" gives (1, 0.5, 0, 0.5).
            if (reader.peek() == '%') {
                reader.advance();
                v[i] = *value / 100.0f;
            } else {
                v[i] = i < 3 ? *value / 255.0f : *value;
            }
            v[i] = std::fmin(std::fmax(v[i], 0.0f), 1.0f);
        }
        // Extra values fail here, so rgb() with four numbers gives no colour.
        if (!reader.atEnd()) {
            return std::nullopt;
        }
        return D2D1::ColorF(v[0], v[1], v[2], v[3]);
    }
    // The keyword's packed 0xRRGGBB value goes to ColorF's integer form at full alpha.
    if (const std::optional<uint32_t> rgb = findColorName(text)) {
        return D2D1::ColorF(*rgb, 1.0f);
    }
    return std::nullopt;
}

// Only no unit, "px" or "%" are read; any other unit gives no value, so callers use their
// fallback. Example: "50%" of 200 is 100.
std::optional<float> parseLength(std::string_view text, float percentOf)
{
    NumberReader reader(trimSvgSpace(text));
    const std::optional<float> value = reader.number();
    if (!value) {
        return std::nullopt;
    }
    const std::string_view unit = reader.rest();
    if (unit.empty() || unit == "px") {
        return value;
    }
    if (unit == "%") {
        return *value * percentOf / 100.0f;
    }
    return std::nullopt;
}

// Empty or blank text gives the identity. Each item runs from the first "(" to the first ")", so
// brackets cannot nest. The argument counts are checked per name, and a seventh value fails at
// once. Rotate and skew angles are in degrees. Example: "translate(10) scale(2)" gives S*T,
// mapping (1,0) to (2,0) and then (12,0).
std::optional<D2D1_MATRIX_3X2_F> parseTransform(std::string_view text)
{
    D2D1::Matrix3x2F result = D2D1::Matrix3x2F::Identity();
    text = trimSvgSpace(text);
    while (!text.empty()) {
        const size_t open = text.find('(');
        const size_t close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            return std::nullopt;
        }
        const std::string_view name = trimSvgSpace(text.substr(0, open));
        NumberReader reader(text.substr(open + 1, close - open - 1));
        std::vector<float> values;
        while (!reader.atEnd()) {
            const std::optional<float> value = reader.number();
            if (!value || values.size() == 6) {
                return std::nullopt;
            }
            values.push_back(*value);
        }
        const size_t n = values.size();
        D2D1::Matrix3x2F step;
        if (name == "matrix" && n == 6) {
            step = D2D1::Matrix3x2F(values[0], values[1], values[2], values[3], values[4], values[5]);
        } else if (name == "translate" && (n == 1 || n == 2)) {
            step = D2D1::Matrix3x2F::Translation(values[0], n == 2 ? values[1] : 0.0f);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            step = D2D1::Matrix3x2F::Scale(values[0], n == 2 ? values[1] : values[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            step =
                D2D1::Matrix3x2F::Rotation(values[0], n == 3 ? D2D1::Point2F(values[1], values[2]) : D2D1::Point2F());
        } else if (name == "skewX" && n == 1) {
            step = D2D1::Matrix3x2F::Skew(values[0], 0.0f);
        } else if (name == "skewY" && n == 1) {
            step = D2D1::Matrix3x2F::Skew(0.0f, values[0]);
        } else {
            return std::nullopt;
        }
        // The list applies right to left: the last transform acts on the points first.
        result = step * result;
        text = trimSvgSpace(text.substr(close + 1));
        // At most one comma may separate two items.
        if (!text.empty() && text.front() == ',') {
            text = trimSvgSpace(text.substr(1));
        }
    }
    return result;
}

// Leading separators are skipped by the reader and trailing ones by atEnd. The result is left,
// top, right, bottom: "0 0 100 50" gives right 100 and bottom 50.
std::optional<D2D1_RECT_F> parseViewBox(std::string_view text)
{
    NumberReader reader(text);
    float v[4];
    for (float& value : v) {
        const std::optional<float> number = reader.number();
        if (!number) {
            return std::nullopt;
        }
        value = *number;
    }
    if (!reader.atEnd() || v[2] <= 0.0f || v[3] <= 0.0f) {
        return std::nullopt;
    }
    return D2D1::RectF(v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

// Each loop pass spends one unit of budget, whether it reads a command letter, a repeated argument
// set, a Z or a failed read. Running out stops parsing quietly, with the figure kept.
bool addPathData(ID2D1GeometrySink* sink, std::string_view data, size_t& budget)
{
    NumberReader reader(data);
    D2D1_POINT_2F current{};
    D2D1_POINT_2F start{};
    // The second control point of the last curve, for the smooth curves.
    D2D1_POINT_2F lastCubic{};
    D2D1_POINT_2F lastQuadratic{};
    char previous = 0;
    bool open = false;
    bool any = false;
    char command = 0;
    const auto close = [&](bool closed) {
        if (open) {
            sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
            open = false;
        }
    };
    const auto ensureOpen = [&] {
        if (!open) {
            sink->BeginFigure(current, D2D1_FIGURE_BEGIN_FILLED);
            start = current;
            open = true;
        }
    };
    while (budget > 0 && !reader.atEnd()) {
        --budget;
        const char c = reader.peek();
        // Any letter but e or E starts a command. Numbers with no command before them, or after a
        // Z, end the path, because only the other commands repeat.
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') {
            command = c;
            reader.advance();
        } else if (command == 0 || command == 'z' || command == 'Z') {
            break;
        }
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        // Relative offsets come from the current point at each repetition, so "l1 0 1 0" moves 2
        // in all.
        const float ox = relative ? current.x : 0.0f;
        const float oy = relative ? current.y : 0.0f;
        const auto numbers = [&](float* out, int count) {
            for (int i = 0; i < count; ++i) {
                const std::optional<float> value = reader.number();
                if (!value) {
                    return false;
                }
                out[i] = *value;
            }
            return true;
        };
        float v[7] = {};
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        bool ok = true;
        switch (upper) {
        case 'M':
            if ((ok = numbers(v, 2))) {
                close(false);
                current = {v[0] + ox, v[1] + oy};
                ensureOpen();
                // Further pairs are lines.
                command = relative ? 'l' : 'L';
            }
            break;
        case 'L':
            if ((ok = numbers(v, 2))) {
                ensureOpen();
                current = {v[0] + ox, v[1] + oy};
                sink->AddLine(current);
            }
            break;
        case 'H':
            if ((ok = numbers(v, 1))) {
                ensureOpen();
                current.x = v[0] + ox;
                sink->AddLine(current);
            }
            break;
        case 'V':
            if ((ok = numbers(v, 1))) {
                ensureOpen();
                current.y = v[0] + oy;
                sink->AddLine(current);
            }
            break;
        case 'C':
        case 'S': {
            D2D1_BEZIER_SEGMENT bezier;
            if (upper == 'C') {
                ok = numbers(v, 6);
                bezier.point1 = {v[0] + ox, v[1] + oy};
                bezier.point2 = {v[2] + ox, v[3] + oy};
                bezier.point3 = {v[4] + ox, v[5] + oy};
            } else {
                ok = numbers(v, 4);
                // `previous` is stored upper-cased, so relative and absolute C/S both allow the
                // reflection; after any other command the first control point is the current
                // point.
                const bool follows = previous == 'C' || previous == 'S';
                bezier.point1 =
                    follows ? D2D1::Point2F(2 * current.x - lastCubic.x, 2 * current.y - lastCubic.y) : current;
                bezier.point2 = {v[0] + ox, v[1] + oy};
                bezier.point3 = {v[2] + ox, v[3] + oy};
            }
            if (ok) {
                ensureOpen();
                sink->AddBezier(bezier);
                lastCubic = bezier.point2;
                current = bezier.point3;
            }
            break;
        }
        case 'Q':
        case 'T': {
            D2D1_QUADRATIC_BEZIER_SEGMENT bezier;
            if (upper == 'Q') {
                ok = numbers(v, 4);
                bezier.point1 = {v[0] + ox, v[1] + oy};
                bezier.point2 = {v[2] + ox, v[3] + oy};
            } else {
                ok = numbers(v, 2);
                const bool follows = previous == 'Q' || previous == 'T';
                bezier.point1 =
                    follows ? D2D1::Point2F(2 * current.x - lastQuadratic.x, 2 * current.y - lastQuadratic.y) : current;
                bezier.point2 = {v[0] + ox, v[1] + oy};
            }
            if (ok) {
                ensureOpen();
                sink->AddQuadraticBezier(bezier);
                // T reflects the stored control point, so a chain of T commands keeps reflecting
                // the last one.
                lastQuadratic = bezier.point1;
                current = bezier.point2;
            }
            break;
        }
        case 'A': {
            ok = numbers(v, 3);
            std::optional<bool> large;
            std::optional<bool> sweep;
            if (ok) {
                // The flags are read only after rx, ry and the rotation; the endpoint follows
                // them.
                large = reader.flag();
                sweep = ok && large ? reader.flag() : std::nullopt;
                ok = large && sweep && numbers(v + 3, 2);
            }
            if (ok) {
                ensureOpen();
                const D2D1_POINT_2F to{v[3] + ox, v[4] + oy};
                addArc(sink, current, v[0], v[1], v[2], {.large = *large, .sweep = *sweep}, to);
                current = to;
            }
            break;
        }
        // Closes the figure and goes back to its start. A later command opens a new figure there:
        // "M0 0 L10 0 Z L5 5" begins its second figure at (0,0). A Z with no open figure does
        // nothing.
        case 'Z':
            if (open) {
                close(true);
                current = start;
            }
            break;
        default:
            ok = false;
            break;
        }
        if (!ok) {
            break;
        }
        // A lone "M1 1" already counts, with an empty figure begun and ended.
        any = any || upper != 'Z';
        previous = upper;
    }
    // Whatever figure is still open, after an error or at the end, ends open.
    close(false);
    return any;
}

// Coordinates are read in pairs, and each pair spends one unit of budget. The first pair begins
// the figure; an odd last number is dropped, so "0,0 10,0 10" gives two points. The result is true
// once any pair was read.
bool addPoints(ID2D1GeometrySink* sink, std::string_view points, bool closed, size_t& budget)
{
    NumberReader reader(points);
    bool open = false;
    while (budget > 0 && !reader.atEnd()) {
        --budget;
        const std::optional<float> x = reader.number();
        const std::optional<float> y = x ? reader.number() : std::nullopt;
        if (!y) {
            break;
        }
        if (!open) {
            sink->BeginFigure({*x, *y}, D2D1_FIGURE_BEGIN_FILLED);
            open = true;
        } else {
            sink->AddLine({*x, *y});
        }
    }
    if (open) {
        sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
    return open;
}

} // namespace Media::SvgGeometry
