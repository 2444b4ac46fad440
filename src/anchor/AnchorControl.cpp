/*
 * Lays a frame's anchors out in control pixels and picks among them. updateScreenAnchors maps each
 * anchor from normalised video coordinates to the screen, stacks the stacked anchors down the
 * right edge, and rebuilds hittable and snapTargets. It then finds the hover again by effect, id
 * and flags. transformToScreen reshapes anchors too small or crowded to hit, and hitTest and
 * findAnchorAt then use the screen vertices, center and radius it leaves.
 */
#include "anchor/AnchorControl.h"

#include "edit/Object.h"
#include "edit/Scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Anchor {

namespace {

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Tests against the first screen vertex only; hitTest has already returned false for an item
// without vertices.
bool insideCircle(const AnchorItem& item, float x, float y, float radius)
{
    const Float2& c = item.screenVertices[0];
    return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= radius * radius;
}

// Non-zero winding: the outline of a kind-9 anchor may be given either way round.
bool insidePolygon(const std::vector<Float2>& points, float x, float y)
{
    int winding = 0;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        const Float2& a = points[i];
        const Float2& b = points[(i + 1) % count];
        // side is positive when (x, y) is left of the edge from a to b. An upward edge crossing
        // the line through y adds one when the point is on its left, and a downward one subtracts
        // one when the point is on its right.
        const float side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        if (a.y <= y) {
            if (b.y > y && side > 0.0f) {
                ++winding;
            }
        } else if (b.y <= y && side < 0.0f) {
            --winding;
        }
    }
    // For the square (0,0), (10,0), (10,10), (0,10) and the point (5,5), only the edge up from
    // (10,0) counts, with side 50, so winding is 1. For (15,5) that side is -50 and winding stays
    // 0.
    return winding != 0;
}

} // namespace

AnchorControl::AnchorControl(AnchorDocument& document, std::unique_ptr<AnchorHost> host)
    : document_(document), host_(std::move(host))
{
    if (!host_) {
        throw std::invalid_argument("Anchor::AnchorControl: no host.");
    }
}

void AnchorControl::setAnchors(AnchorList list)
{
    // The hover keeps its identity, not its pointer, across the exchange.
    hovered_ = nullptr;
    anchors = std::move(list);
    updateScreenAnchors();
}

void AnchorControl::setVideoRect(const VideoRect& rect, float width)
{
    videoRect = rect;
    controlWidth = width;
    updateScreenAnchors();
}

void AnchorControl::updateScreenAnchors()
{
    hittable.clear();
    snapTargets.clear();
    // The video's centre is the normalised origin and its half sizes are the scale, so x = -1 maps
    // to its left edge and x = 1 to its right.
    const float offsetX = (videoRect.left + videoRect.right) / 2.0f;
    const float offsetY = (videoRect.top + videoRect.bottom) / 2.0f;
    // Half sizes of at least half a pixel keep the scale positive for an empty or inverted
    // rectangle.
    const float halfWidth = std::max((videoRect.right - videoRect.left) / 2.0f, 0.5f);
    const float halfHeight = std::max((videoRect.bottom - videoRect.top) / 2.0f, 0.5f);
    // Stacked anchors go down from the video's top, or from 0 when that top is above the control.
    // They are right-aligned to the nearer of the control's and the video's right edge.
    float stacked = std::max(videoRect.top, 0.0f);
    const float right = std::min(controlWidth, videoRect.right);
    for (AnchorItem& item : anchors) {
        if (item.flags.test(AnchorItem::Flag::stacked)) {
            // A stacked anchor's second vertex is its size in pixels: size (24, 16) with right 800
            // and stacked 0 gives the box (776, 0) to (800, 16), and the next one starts at 16.
            const Float2 size = item.vertices.size() >= 2 ? item.vertices[1] : Float2{};
            item.screenVertices = {{right - size.x, stacked}, {right, stacked + size.y}};
            item.center = {right - size.x / 2.0f, stacked + size.y / 2.0f};
            item.radius = 0.0f;
            stacked += size.y;
        } else {
            // The negative y scale puts normalised y = 1 at the top.
            transformToScreen(item, offsetX, offsetY, halfWidth, -halfHeight);
        }
        if (item.effect) {
            hittable.push_back(&item);
        }
        if (item.flags.test(AnchorItem::Flag::snapTarget)) {
            for (const Float2& point : item.snapPoints) {
                snapTargets.push_back({item.object.get(), point.x, point.y});
            }
        }
    }
    snapTargets.push_back({nullptr, 1.0f, 1.0f});
    snapTargets.push_back({nullptr, -1.0f, -1.0f});
    // The old hover pointer pointed into the previous layout. It is looked up again here, and the
    // hover is cleared when no hittable item matches.
    if (hoveredEffect_) {
        hovered_ = nullptr;
        for (AnchorItem* item : hittable) {
            if (item->effect == hoveredEffect_ && item->id == hoveredId_ && item->flags == hoveredFlags_) {
                hovered_ = item;
                break;
            }
        }
        if (!hovered_) {
            clearHover();
        }
    }
}

void AnchorControl::transformToScreen(AnchorItem& item, float offsetX, float offsetY, float scaleX, float scaleY)
{
    item.screenVertices.clear();
    item.center = {};
    item.radius = 0.0f;
    if (item.vertices.empty()) {
        return;
    }
    for (const Float2& v : item.vertices) {
        item.screenVertices.push_back({v.x * scaleX + offsetX, v.y * scaleY + offsetY});
    }
    auto updateCentre = [&item] {
        Float2 sum;
        for (const Float2& v : item.screenVertices) {
            sum.x += v.x;
            sum.y += v.y;
        }
        const float count = static_cast<float>(item.screenVertices.size());
        item.center = {sum.x / count, sum.y / count};
    };
    updateCentre();
    auto& points = item.screenVertices;
    // A quad with a corner within 1 pixel of its centre, or an edge whose line passes within 8
    // pixels of it, is replaced by calcShape's box of at least 16 pixels a side.
    if (item.kind == AnchorItem::KindQuad) {
        const Float2 c = item.center;
        for (size_t i = 0; i < points.size(); ++i) {
            const Float2 v = points[i];
            const Float2 u = points[(i + points.size() - 1) % points.size()];
            const float dx = v.x - u.x;
            const float dy = v.y - u.y;
            const float edge = length(dx, dy);
            const bool nearCentre = (v.x - c.x) * (v.x - c.x) + (v.y - c.y) * (v.y - c.y) < 1.0f;
            const bool lineNearCentre = edge > 0.0f && std::fabs(dx * (c.y - u.y) - dy * (c.x - u.x)) / edge < 8.0f;
            if (nearCentre || lineNearCentre) {
                calcShape(item);
                break;
            }
        }
        for (const Float2& v : points) {
            item.radius = std::max(item.radius, length(v.x - item.center.x, v.y - item.center.y));
        }
    } else if (item.kind == AnchorItem::KindSquarePoint && points.size() >= 3) {
        Float2& h = points[0];
        for (size_t k = 1; k <= 2; ++k) {
            const Float2 n = points[k];
            const float distance = length(h.x - n.x, h.y - n.y);
            if (distance > 0.0f && distance < 16.0f) {
                const float push = (16.0f - distance) / 2.0f / distance;
                h.x += (h.x - n.x) * push;
                h.y += (h.y - n.y) * push;
            }
        }
    } else if (item.kind == AnchorItem::KindAxisHandle && points.size() >= 3) {
        const Float2 o = points[0];
        const Float2 e = points[1];
        const Float2 p = points[2];
        const float unit = length(p.x - o.x, p.y - o.y);
        points[1] = unit > 0.0f ? Float2{o.x + (e.x - o.x) / unit, o.y + (e.y - o.y) / unit} : o;
        const float reach = length(o.x - points[1].x, o.y - points[1].y);
        item.dragExtra[0] = {reach > 0.0f ? 40.0f / reach : 0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void AnchorControl::calcShape(AnchorItem& item)
{
    auto& points = item.screenVertices;
    const Float2 c = item.center;
    Float2 longest;
    float longestLength = -1.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const Float2& a = points[i];
        const Float2& b = points[(i + 1) % points.size()];
        const float edge = length(b.x - a.x, b.y - a.y);
        if (edge > longestLength) {
            longestLength = edge;
            longest = {b.x - a.x, b.y - a.y};
        }
    }
    // When every edge is under a pixel, the quad becomes a 16-pixel square around the centre.
    if (longestLength * longestLength < 1.0f) {
        points = {
            {c.x - 8.0f, c.y - 8.0f}, {c.x + 8.0f, c.y - 8.0f}, {c.x + 8.0f, c.y + 8.0f}, {c.x - 8.0f, c.y + 8.0f}};
        return;
    }
    // atan2(x, y) is the edge's angle from the y axis. Rotating by it makes that edge parallel to
    // the y axis, so the min and max box below lines up with it.
    const float angle = std::atan2(longest.x, longest.y);
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    Float2 lo{INFINITY, INFINITY};
    Float2 hi{-INFINITY, -INFINITY};
    for (const Float2& v : points) {
        const Float2 r{v.x * cs - v.y * sn, v.x * sn + v.y * cs};
        lo = {std::min(lo.x, r.x), std::min(lo.y, r.y)};
        hi = {std::max(hi.x, r.x), std::max(hi.y, r.y)};
    }
    // A side under 16 pixels grows evenly at both ends to 16: a 4-pixel side grows 6 each way.
    const float growX = std::max(0.0f, 16.0f - (hi.x - lo.x)) / 2.0f;
    const float growY = std::max(0.0f, 16.0f - (hi.y - lo.y)) / 2.0f;
    lo = {lo.x - growX, lo.y - growY};
    hi = {hi.x + growX, hi.y + growY};
    const Float2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    points.clear();
    for (const Float2& r : corners) {
        points.push_back({r.x * cs + r.y * sn, -r.x * sn + r.y * cs});
    }
}

bool AnchorControl::hitTest(const AnchorItem& item, float x, float y)
{
    const auto& points = item.screenVertices;
    if (points.empty()) {
        return false;
    }
    switch (item.kind) {
    case AnchorItem::KindButton:
        return points.size() >= 2 && x >= points[0].x && x < points[1].x && y >= points[0].y && y < points[1].y;
    case AnchorItem::KindAxisHandle:
        return points.size() >= 2 &&
               (x - points[1].x) * (x - points[1].x) + (y - points[1].y) * (y - points[1].y) <= 25.0f;
    case AnchorItem::KindSquarePoint:
        // A 12-pixel square around the point; the circle radii below match the ones drawAnchor
        // draws.
        return std::fabs(x - points[0].x) <= 6.0f && std::fabs(y - points[0].y) <= 6.0f;
    case AnchorItem::KindFilterPoint:
        return insideCircle(item, x, y, 20.0f);
    case AnchorItem::KindSmallPoint:
        return insideCircle(item, x, y, 10.0f);
    case AnchorItem::KindObjectPoint:
        return insideCircle(item, x, y, 36.0f);
    case AnchorItem::KindQuad:
        return points.size() >= 3 && insidePolygon(points, x, y);
    default:
        return false;
    }
}

bool AnchorControl::isFocus(const Edit::Object* object) const
{
    const auto scene = document_.getAnchorScene();
    return object && scene && scene->editState.focusObject.get() == object;
}

AnchorItem* AnchorControl::findAnchorAt(float x, float y) const
{
    std::vector<AnchorItem*> candidates;
    for (AnchorItem* item : hittable) {
        // Anchors flagged noHit stay in hittable but are never picked here.
        if (!item->flags.test(AnchorItem::Flag::noHit) && hitTest(*item, x, y)) {
            candidates.push_back(item);
        }
    }
    if (candidates.empty()) {
        return nullptr;
    }
    // Nearest centre first, then smaller anchors: 3 pixels from a centre with radius 10 scores 9 +
    // 20 = 29.
    auto score = [x, y](const AnchorItem* item) {
        const float dx = item->center.x - x;
        const float dy = item->center.y - y;
        return dy * dy + dx * dx + 2.0f * item->radius;
    };
    // Kind decides first, and the lower kind wins however far away it is. Then the lower score
    // wins, then the focused object's anchor, then the lower id.
    return *std::min_element(candidates.begin(), candidates.end(), [&](const AnchorItem* a, const AnchorItem* b) {
        if (a->kind != b->kind) {
            return a->kind < b->kind;
        }
        const float sa = score(a);
        const float sb = score(b);
        if (sa != sb) {
            return sa < sb;
        }
        const bool fa = isFocus(a->object.get());
        const bool fb = isFocus(b->object.get());
        if (fa != fb) {
            return fa;
        }
        return a->id < b->id;
    });
}

AnchorItem* AnchorControl::findCameraAnchor() const
{
    for (AnchorItem* item : hittable) {
        if (item->kind == AnchorItem::KindCamera) {
            return item;
        }
    }
    return nullptr;
}

AnchorItem* AnchorControl::findSameAnchor(const AnchorEvent& event) const
{
    for (AnchorItem* item : hittable) {
        if (item->object == event.object && item->effect == event.effect && item->id == event.id &&
            item->flags == event.flags) {
            return item;
        }
    }
    return nullptr;
}

bool AnchorControl::updateHover(AnchorItem* anchor)
{
    if (anchor == hovered_) {
        return false;
    }
    if (!anchor) {
        clearHover();
        return true;
    }
    // Effect, id and flags are kept beside the pointer so updateScreenAnchors can find the anchor
    // again after a relayout.
    hovered_ = anchor;
    hoveredEffect_ = anchor->effect;
    hoveredId_ = anchor->id;
    hoveredFlags_ = anchor->flags;
    return true;
}

void AnchorControl::clearHover()
{
    hovered_ = nullptr;
    hoveredEffect_.reset();
    hoveredId_ = 0;
    hoveredFlags_ = {};
}

} // namespace Anchor
