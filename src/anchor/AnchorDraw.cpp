/*
 * Paints the laid-out anchors on an AnchorCanvas. drawAnchors keeps the anchors not flagged noDraw
 * and sorts them by descending kind, keeping list order within a kind. It picks each anchor's
 * style key from the current section, its axis or the selection, and paints the hovered anchor
 * again last. drawAnchor turns one anchor's screen vertices into canvas calls by kind, mostly
 * twice: a wider AnchorEdge stroke under the anchor's own stroke.
 */
#include "anchor/AnchorControl.h"

#include "edit/Object.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>

namespace Anchor {

namespace {

constexpr AnchorPaint paint(const char* key)
{
    return AnchorPaint{key, {}};
}

const AnchorPaint edgePaint = paint("AnchorEdge");

// Bitmap list positions of the button pictures 0..4.
int getImageBitmap(int image)
{
    static constexpr int bitmaps[] = {2, 0, 1, 10, 11};
    // An image outside 0 to 4 throws; drawAnchors' catch logs it and skips the button.
    if (image < 0 || image >= 5) {
        throw System::Exception::fromMessage("Anchor::AnchorItem::getImageBitmap", "invalid anchor image");
    }
    return bitmaps[image];
}

bool isAllSectionsObjectAnchor(const AnchorItem& item)
{
    return item.id == AnchorItem::allSectionsId && item.flags.test(AnchorItem::Flag::object);
}

void drawSegments(AnchorCanvas& canvas, const std::vector<Float2>& points, const AnchorPaint& brush, float width)
{
    // Open path: n points give n - 1 lines, none of them back to the first, and fewer than two
    // points draw nothing.
    for (size_t i = 1; i < points.size(); ++i) {
        canvas.drawLine(points[i - 1], points[i], brush, width);
    }
}

} // namespace

AnchorPaint AnchorControl::getAnchorBrush(const AnchorItem& item) const
{
    // With current section 2, id 2 gets AnchorIn and id 3 gets AnchorOut if the host shows the
    // next section. A current section below 0 gives neither.
    if (item.kind == AnchorItem::KindObjectPoint || item.kind == AnchorItem::KindQuad) {
        const int current = host_->currentSection();
        if (current >= 0 && item.id == current) {
            return paint("AnchorIn");
        }
        if (current >= 0 && item.id == current + 1 && host_->nextSectionShown()) {
            return paint("AnchorOut");
        }
    }
    // The first set axis flag wins, X before Y before Z; a handle with none falls through to
    // Anchor.
    if (item.kind == AnchorItem::KindAxisHandle) {
        if (item.flags.test(AnchorItem::Flag::axisX)) {
            return paint("HandleX");
        }
        if (item.flags.test(AnchorItem::Flag::axisY)) {
            return paint("HandleY");
        }
        if (item.flags.test(AnchorItem::Flag::axisZ)) {
            return paint("HandleZ");
        }
    }
    return paint("Anchor");
}

void AnchorControl::drawAnchors(AnchorCanvas& canvas) const
{
    std::vector<const AnchorItem*> order;
    for (const AnchorItem& item : anchors) {
        if (!item.flags.test(AnchorItem::Flag::noDraw)) {
            order.push_back(&item);
        }
    }
    // Grid lines at the bottom, buttons on top.
    std::stable_sort(order.begin(), order.end(),
                     [](const AnchorItem* a, const AnchorItem* b) { return a->kind > b->kind; });
    const bool hideOthers = document_.getAnchorOptions().hoverHidesOthers && hovered_;
    auto drawSafely = [&](const AnchorItem& item, const AnchorPaint& brush, float width, bool hover) {
        // Anchors come from scripts and plug-ins too: a bad one is skipped, the paint goes on.
        try {
            drawAnchor(canvas, item, brush, width, hover);
        } catch (const std::exception& e) {
            System::Log::error("Anchor::AnchorControl::drawAnchors", "anchor of kind %d skipped: %s", item.kind,
                               e.what());
        }
    };
    for (const AnchorItem* item : order) {
        // A selected object's whole-object anchor is drawn in AnchorSelect at the hover width
        // before the specialDraw and hover-hiding checks, so neither check drops it.
        if (isAllSectionsObjectAnchor(*item) && isSelected(*item)) {
            drawSafely(*item, paint("AnchorSelect"), 2.2f, false);
            continue;
        }
        // The hover pass below still draws the hovered anchor whatever its flags.
        if (item->flags.test(AnchorItem::Flag::specialDraw)) {
            continue;
        }
        // With hoverHidesOthers, only the hovered effect's anchors and stacked anchors stay.
        if (hideOthers && item->effect != hovered_->effect && !item->flags.test(AnchorItem::Flag::stacked)) {
            continue;
        }
        drawSafely(*item, getAnchorBrush(*item), 1.2f, false);
    }
    // The hovered anchor is drawn again last, on top, with the hover flag and a wider stroke.
    if (hovered_) {
        AnchorPaint brush = paint("AnchorHover");
        if (hovered_->kind == AnchorItem::KindAxisHandle) {
            brush = paint(hovered_->flags.test(AnchorItem::Flag::axisX)   ? "HandleXHover"
                          : hovered_->flags.test(AnchorItem::Flag::axisY) ? "HandleYHover"
                                                                          : "HandleZHover");
        } else if (hovered_->id == AnchorItem::allSectionsId && isSelected(*hovered_)) {
            brush = paint("AnchorSelect");
        }
        drawSafely(*hovered_, brush, 2.2f, true);
    }
}

void AnchorControl::drawAnchor(AnchorCanvas& canvas, const AnchorItem& item, const AnchorPaint& brush, float width,
                               bool hover) const
{
    const auto& points = item.screenVertices;
    // Camera anchors are never drawn.
    if (points.empty() || item.kind == AnchorItem::KindCamera) {
        return;
    }
    const Float2 p = points[0];
    // Every anchor except the whole-object one asks the canvas for the section stroke style.
    const bool section = item.id != AnchorItem::allSectionsId;
    const AnchorPaint own{nullptr, item.color};
    switch (item.kind) {
    case AnchorItem::KindButton: {
        if (points.size() < 2) {
            return;
        }
        const Float2 q = points[1];
        const std::vector<Float2> box = {p, {q.x, p.y}, q, {p.x, q.y}};
        // A hovered button shows an outlined box instead of its bitmap.
        if (hover) {
            canvas.drawPolygon(box, edgePaint, 2.8f, false);
            canvas.drawPolygon(box, brush, 2.2f, false);
        } else {
            canvas.drawBitmap(getImageBitmap(item.image), p, q);
        }
        break;
    }
    case AnchorItem::KindCenterMark:
        canvas.drawLine({p.x - 8.0f, p.y}, {p.x + 8.0f, p.y}, edgePaint, 2.8f);
        canvas.drawLine({p.x, p.y - 8.0f}, {p.x, p.y + 8.0f}, edgePaint, 2.8f);
        canvas.drawCircle(p, 4.0f, edgePaint, 2.8f, false);
        canvas.drawLine({p.x - 8.0f, p.y}, {p.x + 8.0f, p.y}, brush, 2.2f);
        canvas.drawLine({p.x, p.y - 8.0f}, {p.x, p.y + 8.0f}, brush, 2.2f);
        // Only the mark's inner circle takes the width passed in.
        canvas.drawCircle(p, 4.0f, brush, width, false);
        break;
    case AnchorItem::KindColorMark:
        canvas.drawCircle(p, 4.0f, edgePaint, 2.8f, false);
        // Colour marks and colour paths use the anchor's own colour rather than a style key.
        canvas.drawCircle(p, 4.0f, own, 2.2f, false);
        break;
    case AnchorItem::KindAxisHandle:
        if (points.size() < 2) {
            return;
        }
        canvas.drawLine(p, points[1], edgePaint, 2.8f);
        canvas.fillCircle(points[1], 5.3f, edgePaint);
        canvas.drawLine(p, points[1], brush, 2.2f);
        canvas.fillCircle(points[1], 5.0f, brush);
        break;
    case AnchorItem::KindSquarePoint: {
        const std::vector<Float2> box = {
            {p.x - 6.0f, p.y - 6.0f}, {p.x + 6.0f, p.y - 6.0f}, {p.x + 6.0f, p.y + 6.0f}, {p.x - 6.0f, p.y + 6.0f}};
        // A hovered square is filled; others are outlined.
        if (hover) {
            canvas.fillPolygon(box, brush);
        } else {
            canvas.drawPolygon(box, edgePaint, width + 0.6f, false);
            canvas.drawPolygon(box, brush, width, false);
        }
        break;
    }
    case AnchorItem::KindFilterPoint:
    case AnchorItem::KindSmallPoint:
    case AnchorItem::KindObjectPoint: {
        // These are the same radii hitTest uses, so the drawn circle is the area that can be
        // picked.
        const float radius = item.kind == AnchorItem::KindFilterPoint  ? 20.0f
                             : item.kind == AnchorItem::KindSmallPoint ? 10.0f
                                                                       : 36.0f;
        canvas.drawCircle(p, radius, edgePaint, width + 0.6f, section);
        canvas.drawCircle(p, radius, brush, width, section);
        break;
    }
    case AnchorItem::KindQuad:
        canvas.drawPolygon(points, edgePaint, width + 0.6f, section);
        canvas.drawPolygon(points, brush, width, section);
        break;
    case AnchorItem::KindColorPath:
        drawSegments(canvas, points, edgePaint, width + 0.6f);
        drawSegments(canvas, points, own, width);
        break;
    case AnchorItem::KindPath:
        // Paths use AnchorLine and fixed widths, whatever brush and width are passed in.
        drawSegments(canvas, points, edgePaint, 2.8f);
        drawSegments(canvas, points, paint("AnchorLine"), 2.2f);
        break;
    case AnchorItem::KindPathDot:
        canvas.fillCircle(p, 3.3f, edgePaint);
        canvas.fillCircle(p, 3.0f, brush);
        break;
    case AnchorItem::KindGridLine:
        if (points.size() >= 2) {
            // A grid line needs two points; with fewer it draws nothing.
            canvas.drawLine(p, points[1], paint("GridLine"), 1.0f);
        }
        break;
    default:
        // Kinds without a drawing throw; drawSafely logs and skips them.
        throw System::Exception::fromMessage("Anchor::AnchorControl::drawAnchors", "invalid anchor kind");
    }
}

} // namespace Anchor
