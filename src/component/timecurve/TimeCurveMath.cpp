/*
 * Converts a stored time-control vector into a list of control anchors and back, evaluates the
 * curve those anchors draw, and edits them. An editor first calls anchorsFromValues to get the
 * list. It then uses hitTest to find the point or handle under the mouse. It moves that part with
 * dragAnchor, which ends in keepInOrder, or changes the list with addAnchor or deleteAnchor.
 * Finally valuesFromAnchors gives the vector to store. The shared constant step is both the
 * smallest x gap kept between neighbours and the increment used to move a new point off an
 * occupied x.
 */
#include "component/timecurve/TimeCurveMath.h"

#include "effect/movement/Easing.h"

#include <algorithm>
#include <cmath>

namespace Component::TimeCurve {

namespace {

constexpr double step = 1e-7;

// Both handles are diagonal (hx == hy), so valuesFromAnchors turns this curve back into the empty
// vector.
AnchorList straightCurve()
{
    return {{0.0, 0.0, 0.25, 0.25}, {1.0, 1.0, 0.25, 0.25}};
}

double screenX(const Box& box, double x)
{
    return box.width * x + 10.0;
}

double screenY(const Box& box, double y)
{
    // y is flipped because screen y grows downward; with height 100, y = 1 lands at 10 and y = 0
    // at 110.
    return (1.0 - y) * box.height + 10.0;
}

// A handle's length limited by the unit square: the longer of its two sides wins, so a handle
// is shortened only when it leaves the square on both.
double limitHandle(double position, double handle)
{
    // Example: position 0.9 and handle 0.3 give forward 0.1 and backward 0.3, so 0.3 is kept
    // because the backward side still fits.
    const double forward = std::clamp(position + handle, 0.0, 1.0) - position;
    const double backward = position - std::clamp(position - handle, 0.0, 1.0);
    return std::abs(backward) < std::abs(forward) ? forward : backward;
}

bool hasX(const AnchorList& anchors, double x)
{
    return std::any_of(anchors.begin(), anchors.end(), [x](const ControlAnchor& anchor) { return anchor.x == x; });
}

// x moved by direction steps until no point has it; none when it leaves (0, 1) first.
bool findFreeX(const AnchorList& anchors, double& x, double direction)
{
    // x is changed in place even when this returns false, so callers reset it before trying the
    // other direction.
    while (hasX(anchors, x)) {
        x += direction * step;
        if (x <= 0.0 || x >= 1.0) {
            return false;
        }
    }
    return true;
}

} // namespace

AnchorList anchorsFromValues(const std::vector<double>& values)
{
    const size_t count = values.size();
    // An empty vector, or a size such as 6, falls back to the straight default.
    if (count < 4 || count % 4 != 0) {
        return straightCurve();
    }
    if (count == 4) {
        // The short form holds only the handles; the end points are fixed at (0, 0) and (1, 1).
        return {{0.0, 0.0, values[0], values[1]}, {1.0, 1.0, values[2], values[3]}};
    }
    AnchorList anchors;
    // Each group of four is read as x, y, hx, hy in stored order.
    for (size_t i = 0; i < count; i += 4) {
        anchors.push_back({values[i], values[i + 1], values[i + 2], values[i + 3]});
    }
    return anchors;
}

std::vector<double> valuesFromAnchors(const AnchorList& anchors)
{
    if (anchors.size() < 2) {
        return {};
    }
    if (anchors.size() == 2) {
        const ControlAnchor& first = anchors[0];
        const ControlAnchor& last = anchors[1];
        // The short form is only used for a two-point curve that spans exactly from (0, 0) to (1,
        // 1).
        if (first.x == 0.0 && first.y == 0.0 && last.x == 1.0 && last.y == 1.0) {
            if (first.hx == first.hy && last.hx == last.hy) {
                return {};
            }
            return {first.hx, first.hy, last.hx, last.hy};
        }
    }
    std::vector<double> values;
    for (const ControlAnchor& anchor : anchors) {
        values.insert(values.end(), {anchor.x, anchor.y, anchor.hx, anchor.hy});
    }
    return values;
}

double curveValue(const AnchorList& anchors, double ratio)
{
    // At least two anchors are required, or this index wraps around. The loop advances while ratio
    // lies past the next point; e.g. with x values 0, 0.5, 1 and ratio 0.7 it stops at the segment
    // 0.5 to 1.
    const size_t last = anchors.size() - 2;
    size_t i = 0;
    while (i < last && ratio > anchors[i + 1].x) {
        ++i;
    }
    const ControlAnchor& p = anchors[i];
    const ControlAnchor& q = anchors[i + 1];
    // First the Bezier in x is solved for the parameter t at ratio, to a tolerance of 1e-6; then y
    // is evaluated at that t, using the outgoing handle of p and the incoming handle of q.
    const double t = Effect::calcBezierEasing(p.x, p.x + p.hx, q.x - q.hx, q.x, ratio, 1e-6);
    return Effect::cubicBezier(p.y, p.y + p.hy, q.y - q.hy, q.y, t);
}

Hit hitTest(const AnchorList& anchors, const Box& box, double px, double py)
{
    Hit hit;
    if (anchors.size() < 2) {
        return hit;
    }
    // Only candidates closer than 12 pixels count. Distances are truncated to int and compared
    // strictly, so on a tie the earlier candidate stays: a handle beats its own point.
    int best = 12;
    const auto consider = [&](double x, double y, Part part, int index) {
        const int distance = static_cast<int>(std::hypot(screenX(box, x) - px, screenY(box, y) - py));
        if (distance < best) {
            best = distance;
            hit = {part, index};
        }
    };
    const int count = static_cast<int>(anchors.size());
    for (int i = 0; i < count; ++i) {
        const ControlAnchor& a = anchors[static_cast<size_t>(i)];
        // The first point has no incoming handle and the last has no outgoing one.
        if (i < count - 1) {
            consider(a.x + a.hx, a.y + a.hy, Part::HandleOut, i);
        }
        if (i > 0) {
            consider(a.x - a.hx, a.y - a.hy, Part::HandleIn, i);
        }
        consider(a.x, a.y, i > 0 && i < count - 1 ? Part::MiddlePoint : Part::EndPoint, i);
    }
    return hit;
}

void dragAnchor(AnchorList& anchors, size_t index, Part part, const ControlAnchor& origin, double dx, double dy,
                const Box& box, bool shift, const std::function<void(ControlAnchor&)>& snap)
{
    if (anchors.size() < 2 || index >= anchors.size()) {
        return;
    }
    ControlAnchor& p = anchors[index];
    const double width = box.width;
    const double height = box.height;
    switch (part) {
    case Part::EndPoint:
        // The offsets are totals since the press and are applied to origin, so they do not build
        // up over a drag. An end point moves only in y; keepInOrder restores its x.
        p.y = origin.y - dy / height;
        snap(p);
        break;
    case Part::MiddlePoint:
        if (shift) {
            (std::abs(dx) < std::abs(dy) ? dx : dy) = 0.0;
        }
        p.x = origin.x + dx / width;
        p.y = origin.y - dy / height;
        snap(p);
        break;
    case Part::HandleIn:
    case Part::HandleOut: {
        // The incoming end sits at x - hx, so dragging it right shrinks hx.
        const double sign = part == Part::HandleOut ? 1.0 : -1.0;
        p.hx = origin.hx + sign * dx / width;
        p.hy = origin.hy - sign * dy / height;
        if (shift) {
            (std::abs(static_cast<float>(height * p.hy)) > std::abs(static_cast<float>(width * p.hx)) ? p.hx : p.hy) =
                0.0;
        }
        break;
    }
    case Part::None:
        // Returns before keepInOrder, leaving the list untouched.
        return;
    }
    keepInOrder(anchors, index);
}

void keepInOrder(AnchorList& anchors, size_t index)
{
    const size_t last = anchors.size() - 1;
    ControlAnchor& p = anchors[index];
    if (index == 0) {
        p.x = 0.0;
    } else if (index == last) {
        p.x = 1.0;
    } else {
        double low = anchors[index - 1].x + step;
        double high = anchors[index + 1].x - step;
        // When the neighbours are closer than two steps, x goes to the midpoint of low and high.
        if (low > high) {
            low = high = (low + high) / 2.0;
        }
        p.x = std::clamp(p.x, low, high);
    }
    p.y = std::clamp(p.y, 0.0, 1.0);
    p.hx = std::max(p.hx, 0.0);
    if (index == 0) {
        // The first point uses only its outgoing handle; e.g. y 0.2 and hy 0.9 give hy 0.8, so the
        // end stays inside the square.
        p.hx = std::clamp(p.hx, 0.0, 1.0);
        p.hy = std::clamp(p.y + p.hy, 0.0, 1.0) - p.y;
    } else if (index == last) {
        p.hx = std::clamp(p.hx, 0.0, 1.0);
        p.hy = p.y - std::clamp(p.y - p.hy, 0.0, 1.0);
    } else {
        p.hx = limitHandle(p.x, p.hx);
        p.hy = limitHandle(p.y, p.hy);
    }
}

void addAnchor(AnchorList& anchors, double x, double y)
{
    // Clamping inside (0, 1) by one step keeps a new point off the end points' x. If both
    // directions fail, the clamped x is kept even though it is a duplicate.
    const double clamped = std::clamp(x, step, 1.0 - step);
    double free = clamped;
    if (!findFreeX(anchors, free, 1.0)) {
        free = clamped;
        if (!findFreeX(anchors, free, -1.0)) {
            free = clamped;
        }
    }
    // Handles shorten as points are added; with 2 points the new one gets 0.2. Its handle is flat
    // (hy 0).
    const double handle = 1.0 / static_cast<double>(anchors.size() + 3);
    anchors.push_back({free, std::clamp(y, 0.0, 1.0), handle, 0.0});
    // The new point was pushed last, so among equal x values it stays after the existing ones.
    std::stable_sort(anchors.begin(), anchors.end(),
                     [](const ControlAnchor& a, const ControlAnchor& b) { return a.x < b.x; });
}

bool deleteAnchor(AnchorList& anchors, size_t index)
{
    // Also rejects an index past the end.
    if (index == 0 || index + 1 >= anchors.size()) {
        return false;
    }
    anchors.erase(anchors.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace Component::TimeCurve
