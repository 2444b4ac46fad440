/*
 * Keeps each docked panel's rectangle as fractions from 0 to 1 of the docking space and edits
 * those fractions together. normalize is the repair step: it clamps the fractions, gives each area
 * a share of what earlier areas left and restacks each area's panels to fill that share exactly.
 * The reordering methods call it after they move panels. findSeparator, completeDragSet and
 * exchangeClients serve a separator drag: they find the line under the pointer, gather every panel
 * side on it into the drag set with dragSide and dragFarSide, and swap panels as the drag passes
 * them.
 */
#include "window/DockLayout.h"

#include "setting/Metric.h"
#include "window/WindowClient.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// The docking layout: panels keep four fractions of the docking space; the areas (DockArea) share
// it in their order and stack their panels. Dragging a separator moves every panel side on that
// line; two panels of one area swap places when one is pushed past the other.
namespace Window {

namespace {

// The smallest extent counted for a panel or an area. Degenerate panels still get a share, and the
// divisions by total and by boxExtent never divide by zero.
constexpr float minimumExtent = 0.001f;

// width and height are never negative, so an inverted box counts as empty.
struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float width() const { return std::max(right - left, 0.0f); }
    float height() const { return std::max(bottom - top, 0.0f); }
};

// The side areas stack their panels top to bottom, the others left to right.
bool stacksVertically(int32_t area)
{
    return area == DockLeft || area == DockRight;
}

Box boundingBox(const std::vector<WindowClient*>& clients)
{
    // The box starts inverted; with no clients it stays so, and its width and height are 0.
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const WindowClient* client : clients) {
        box.left = std::min(box.left, client->layout.left);
        box.top = std::min(box.top, client->layout.top);
        box.right = std::max(box.right, client->layout.right);
        box.bottom = std::max(box.bottom, client->layout.bottom);
    }
    return box;
}

// The start and end side indexes along the stacking axis of the area.
std::pair<int, int> stackSides(int32_t area)
{
    // Side indexes are used as 0 left, 1 top, 2 right and 3 bottom, as the box fields paired with
    // them show. Side areas stack along top and bottom, the others along left and right.
    return stacksVertically(area) ? std::pair{1, 3} : std::pair{0, 2};
}

constexpr float tolerance = 1e-4f;
bool same(float a, float b)
{
    return std::fabs(a - b) < tolerance;
}

} // namespace

std::vector<WindowClient*> DockLayout::getAreaClients(int32_t area) const
{
    // Hidden panels are left out. Side areas sort by top and the others by left; the stable sort
    // keeps the clients order for equal starts.
    std::vector<WindowClient*> result;
    for (WindowClient* client : clients) {
        if (!client->isHidden() && client->layout.area == area) {
            result.push_back(client);
        }
    }
    const int side = stacksVertically(area) ? 1 : 0;
    std::stable_sort(result.begin(), result.end(), [side](const WindowClient* a, const WindowClient* b) {
        return a->layout.side(side) < b->layout.side(side);
    });
    return result;
}

void DockLayout::normalize()
{
    for (WindowClient* client : clients) {
        WindowClient::LayoutConfig& layout = client->layout;
        // left and top stay at most 0.999, and right and bottom at least left and top: a left of
        // 1.2 becomes 0.999, and its right then lies between 0.999 and 1.
        layout.left = std::clamp(layout.left, 0.0f, 0.999f);
        layout.top = std::clamp(layout.top, 0.0f, 0.999f);
        layout.right = std::clamp(layout.right, layout.left, 1.0f);
        layout.bottom = std::clamp(layout.bottom, layout.top, 1.0f);
    }

    // Each area except the centre cuts its part off the remaining box, in the numeric order of the
    // area constants, and the centre takes what is left.
    Box remaining{0.0f, 0.0f, 1.0f, 1.0f};
    for (int32_t area = DockLeft; area <= DockCentre; ++area) {
        const std::vector<WindowClient*> clients = getAreaClients(area);
        if (clients.empty()) {
            continue;
        }
        Box part = remaining;
        if (area != DockCentre) {
            Box own = boundingBox(clients);
            // An area whose panels span nothing still gets a minimal extent, so its share is not
            // 0.
            if (own.right <= own.left || own.bottom <= own.top) {
                own = {0.0f, 0.0f, minimumExtent, minimumExtent};
            }
            std::vector<WindowClient*> later;
            for (int32_t next = area + 1; next <= DockCentre; ++next) {
                const std::vector<WindowClient*> more = getAreaClients(next);
                later.insert(later.end(), more.begin(), more.end());
            }
            // Share example: a left area 0.2 wide, with the later panels spanning 0.6, gets 0.2 /
            // 0.8 = 0.25 of the remaining width. When nothing later has extent, the share is 1 and
            // the area takes all that remains.
            const Box rest = later.empty() ? Box{} : boundingBox(later);
            const bool alongX = stacksVertically(area);
            const float a = alongX ? own.width() : own.height();
            const float b = alongX ? rest.width() : rest.height();
            const float share = b == 0.0f ? 1.0f : a / (a + b);
            // The left area takes from the remaining box's left edge, the right area from its
            // right, the top area from its top and any other from its bottom.
            switch (area) {
            case DockLeft:
                part.right = part.left + share * (remaining.right - remaining.left);
                remaining.left = part.right;
                break;
            case DockRight:
                part.left = part.right - share * (remaining.right - remaining.left);
                remaining.right = part.left;
                break;
            case DockTop:
                part.bottom = part.top + share * (remaining.bottom - remaining.top);
                remaining.top = part.bottom;
                break;
            default:
                part.top = part.bottom - share * (remaining.bottom - remaining.top);
                remaining.bottom = part.top;
                break;
            }
        }

        // Stacked in the order of their centres along the axis, sized by their extents.
        const auto [startSide, endSide] = stackSides(area);
        // The sum of the two sides is twice the centre; only its order is used.
        const auto centre = [startSide, endSide](const WindowClient* client) {
            return client->layout.side(startSide) + client->layout.side(endSide);
        };
        std::vector<WindowClient*> stacked = clients;
        std::stable_sort(stacked.begin(), stacked.end(),
                         [&](const WindowClient* a, const WindowClient* b) { return centre(a) < centre(b); });
        std::vector<float> extents;
        for (const WindowClient* client : stacked) {
            // Each extent is at least minimumExtent, so total is never 0.
            extents.push_back(std::max(client->layout.side(endSide) - client->layout.side(startSide), minimumExtent));
        }
        const float total = std::accumulate(extents.begin(), extents.end(), 0.0f);
        const bool vertical = stacksVertically(area);
        const float start = vertical ? part.top : part.left;
        const float length = vertical ? part.bottom - part.top : part.right - part.left;
        float sum = 0.0f;
        // The panels are scaled to fill the part exactly, with no gaps or overlaps. For a part
        // from 0 to 0.6 and extents 0.1 and 0.3, total is 0.4 and the panels get 0 to 0.15 and
        // 0.15 to 0.6. Across the axis each panel takes the part's full width or height.
        for (size_t k = 0; k < stacked.size(); ++k) {
            WindowClient::LayoutConfig& layout = stacked[k]->layout;
            const float from = start + sum * length / total;
            sum += extents[k];
            const float to = start + sum * length / total;
            if (vertical) {
                layout.left = part.left;
                layout.right = part.right;
                layout.top = from;
                layout.bottom = to;
            } else {
                layout.top = part.top;
                layout.bottom = part.bottom;
                layout.left = from;
                layout.right = to;
            }
        }
    }
}

// The panel takes the other visible panels' extent across the stacking axis, and they are
// compressed along it by the factor m towards the box end farther from the panel's centre, which
// leaves room on the panel's side. Example: a box from 0 to 1 and a panel of extent 0.25 give m
// 0.75; a panel centred at 0.8 anchors at 0, so the others move into 0 to 0.75.
void DockLayout::fitClientIntoArea(WindowClient* client)
{
    WindowClient::LayoutConfig& layout = client->layout;
    std::vector<WindowClient*> clients = getAreaClients(layout.area);
    // The panel is not scaled with the others; its own sides along the axis stay as they were.
    std::erase(clients, client);
    if (!clients.empty()) {
        const Box box = boundingBox(clients);
        const bool vertical = stacksVertically(layout.area);
        if (vertical) {
            layout.left = box.left;
            layout.right = box.right;
        } else {
            layout.top = box.top;
            layout.bottom = box.bottom;
        }
        const auto [startSide, endSide] = stackSides(layout.area);
        const float boxStart = vertical ? box.top : box.left;
        const float boxEnd = vertical ? box.bottom : box.right;
        const float boxExtent = std::max(boxEnd - boxStart, minimumExtent);
        const float extent = std::max(layout.side(endSide) - layout.side(startSide), minimumExtent);
        const float m = (boxExtent - extent) / boxExtent;
        // When the panel is at least as long as the box, m is not positive and the others stay as
        // they are.
        if (m > 0.0f) {
            const float centre = (layout.side(startSide) + layout.side(endSide)) / 2;
            const float anchor = centre > (boxStart + boxEnd) / 2 ? boxStart : boxEnd;
            for (WindowClient* other : clients) {
                for (const int side : {startSide, endSide}) {
                    float& value = other->layout.side(side);
                    value = (value - anchor) * m + anchor;
                }
            }
        }
        return;
    }

    const float w = std::max(layout.right - layout.left, minimumExtent);
    const float h = std::max(layout.bottom - layout.top, minimumExtent);
    for (WindowClient* other : clients) {
        if (other == client || other->isHidden()) {
            continue;
        }
        WindowClient::LayoutConfig& moved = other->layout;
        switch (layout.area) {
        case DockLeft:
            moved.left = (moved.left - 1) * (1 - w) + 1;
            moved.right = (moved.right - 1) * (1 - w) + 1;
            break;
        case DockRight:
            moved.left *= 1 - w;
            moved.right *= 1 - w;
            break;
        case DockTop:
            moved.top = (moved.top - 1) * (1 - h) + 1;
            moved.bottom = (moved.bottom - 1) * (1 - h) + 1;
            break;
        case DockBottom:
            moved.top *= 1 - h;
            moved.bottom *= 1 - h;
            break;
        default:
            break;
        }
    }
}

void DockLayout::moveClientToFirst(WindowClient* client)
{
    const std::vector<WindowClient*> clients = getAreaClients(client->layout.area);
    if (clients.size() < 2) {
        return;
    }
    const auto [startSide, endSide] = stackSides(client->layout.area);
    const Box box = boundingBox(clients);
    const float boxStart = stacksVertically(client->layout.area) ? box.top : box.left;
    const float start = client->layout.side(startSide);
    const float extent = client->layout.side(endSide) - start;
    for (WindowClient* other : clients) {
        if (other != client && other->layout.side(startSide) < start) {
            other->layout.side(startSide) += extent;
            other->layout.side(endSide) += extent;
        }
    }
    client->layout.side(startSide) = boxStart;
    client->layout.side(endSide) = boxStart + extent;
    normalize();
}

void DockLayout::moveClientToLast(WindowClient* client)
{
    // The mirror of moveClientToFirst: panels that start after this one move back by its extent,
    // and this one ends at the box end.
    const std::vector<WindowClient*> clients = getAreaClients(client->layout.area);
    if (clients.size() < 2) {
        return;
    }
    const auto [startSide, endSide] = stackSides(client->layout.area);
    const Box box = boundingBox(clients);
    const float boxEnd = stacksVertically(client->layout.area) ? box.bottom : box.right;
    const float start = client->layout.side(startSide);
    const float extent = client->layout.side(endSide) - start;
    for (WindowClient* other : clients) {
        if (other != client && other->layout.side(startSide) > start) {
            other->layout.side(startSide) -= extent;
            other->layout.side(endSide) -= extent;
        }
    }
    client->layout.side(startSide) = boxEnd - extent;
    client->layout.side(endSide) = boxEnd;
    normalize();
}

std::optional<DockLayout::Separator> DockLayout::findSeparator(int x, int y) const
{
    // Distance in pixels from the point to each visible panel's docked rectangle, the larger of
    // the horizontal and vertical gaps: negative inside, 0 on the edge. Hidden panels get 65536
    // and sort last.
    const int32_t s = Setting::Metric::WindowSeparatorSize;
    std::vector<std::pair<int, WindowClient*>> byDistance;
    for (WindowClient* client : clients) {
        int distance = 65536;
        if (!client->isHidden()) {
            const Rect r = WindowClient::dockedRect(client->layout, width, height, s);
            const int dx = std::max(r.x - x, x - (r.x + r.width));
            const int dy = std::max(r.y - y, y - (r.y + r.height));
            distance = std::max(dx, dy);
        }
        byDistance.emplace_back(distance, client);
    }
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A separator needs the two nearest panels both to lie within the separator size of the point.
    if (byDistance.size() < 2 || byDistance[0].first > s || byDistance[1].first > s) {
        return std::nullopt;
    }
    WindowClient* first = byDistance[0].second;
    WindowClient* second = byDistance[1].second;
    // Both orders are tried, so the panel left of or above the line always comes first. A vertical
    // line gives horizontal false, a horizontal line true.
    for (int swapped = 0; swapped < 2; ++swapped) {
        if (same(first->layout.right, second->layout.left)) {
            return Separator{false, first->layout.right, {first, second}};
        }
        if (same(first->layout.bottom, second->layout.top)) {
            return Separator{true, first->layout.bottom, {first, second}};
        }
        std::swap(first, second);
    }
    return std::nullopt;
}

// Grows the line from its two panels towards both ends of its length, adding on each side the
// panels whose side lies on the line, until both sides end at one point and cannot go on together.
// It fails when one side falls short and no panel continues it. On success every member gets
// dragSide, its side on the line, and dragFarSide, the opposite side: bottom 3 with top 1, right 2
// with left 0.
bool DockLayout::completeDragSet(Separator& separator) const
{
    const bool horizontal = separator.horizontal;
    // Sides of the panels before (left of / above) and after the line that lie on it.
    const int beforeSide = horizontal ? 3 : 2;
    const int afterSide = horizontal ? 1 : 0;
    // Sides along the line's length.
    const int lengthStart = horizontal ? 0 : 1;
    const int lengthEnd = horizontal ? 2 : 3;

    std::vector<WindowClient*> before{separator.clients[0]};
    std::vector<WindowClient*> after{separator.clients[1]};
    const auto isMember = [&](const WindowClient* client) {
        return std::find(before.begin(), before.end(), client) != before.end() ||
               std::find(after.begin(), after.end(), client) != after.end();
    };
    // A panel not yet in the set that lies on the line on the given side and continues it past
    // position along the length.
    const auto adjoining = [&](int movingSide, int touchingSide, float position) -> WindowClient* {
        for (WindowClient* client : clients) {
            if (!client->isHidden() && !isMember(client) && same(client->layout.side(movingSide), separator.edge) &&
                same(client->layout.side(touchingSide), position)) {
                return client;
            }
        }
        return nullptr;
    };

    for (const bool atStart : {true, false}) {
        // Towards the start the outermost panel is the one with the smallest start along the line,
        // and a continuing panel must end where that one starts; towards the end it is the
        // reverse.
        const int endSide = atStart ? lengthStart : lengthEnd;
        const int touchingSide = atStart ? lengthEnd : lengthStart;
        const auto outermost = [&](const std::vector<WindowClient*>& side) {
            return *std::min_element(side.begin(), side.end(), [&](const WindowClient* a, const WindowClient* b) {
                return atStart ? a->layout.side(endSide) < b->layout.side(endSide)
                               : a->layout.side(endSide) > b->layout.side(endSide);
            });
        };
        // The guard caps each direction at one more pass than there are panels.
        for (size_t guard = 0; guard <= clients.size(); ++guard) {
            WindowClient* outerBefore = outermost(before);
            WindowClient* outerAfter = outermost(after);
            const float endBefore = outerBefore->layout.side(endSide);
            const float endAfter = outerAfter->layout.side(endSide);
            if (same(endBefore, endAfter)) {
                WindowClient* nextBefore = adjoining(beforeSide, touchingSide, endBefore);
                WindowClient* nextAfter = adjoining(afterSide, touchingSide, endAfter);
                // Panels of other areas on both sides: the line ends here (a line inside one area
                // stops at the next area); a panel of the same area on one side continues it.
                const auto foreign = [&](const WindowClient* client) {
                    return client->layout.area != outerBefore->layout.area &&
                           client->layout.area != outerAfter->layout.area;
                };
                if (!nextBefore || !nextAfter || (foreign(nextBefore) && foreign(nextAfter))) {
                    break;
                }
                before.push_back(nextBefore);
                after.push_back(nextAfter);
                continue;
            }
            // The side whose end falls short of the other's is continued.
            const bool beforeShort = atStart ? endBefore > endAfter : endBefore < endAfter;
            WindowClient* next = beforeShort ? adjoining(beforeSide, touchingSide, endBefore)
                                             : adjoining(afterSide, touchingSide, endAfter);
            if (!next) {
                return false;
            }
            (beforeShort ? before : after).push_back(next);
        }
    }

    for (WindowClient* client : before) {
        client->dragSide = beforeSide;
        client->dragFarSide = beforeSide - 2;
    }
    for (WindowClient* client : after) {
        client->dragSide = afterSide;
        client->dragFarSide = afterSide + 2;
    }
    // The two starting panels come first, before then after, followed by the other before panels
    // and then the other after panels; exchangeClients reads indexes 0 and 1 as the panels on each
    // side.
    separator.clients = {before[0], after[0]};
    separator.clients.insert(separator.clients.end(), before.begin() + 1, before.end());
    separator.clients.insert(separator.clients.end(), after.begin() + 1, after.end());
    return true;
}

std::optional<POINT> DockLayout::exchangeClients(bool towardsStart)
{
    // The drag edge is written to every dragged side first, so the swap starts from where the drag
    // left the line.
    for (WindowClient* client : dragClients) {
        client->layout.side(client->dragSide) = dragEdge;
    }
    // The panel after the line swaps with the one before it when moving towards the start, and
    // otherwise with the next panel of its area in stacking order; with no next panel nothing is
    // swapped.
    WindowClient* moving = dragClients[1];
    WindowClient* other = nullptr;
    if (towardsStart) {
        other = dragClients[0];
    } else {
        const std::vector<WindowClient*> area = getAreaClients(moving->layout.area);
        const auto found = std::find(area.begin(), area.end(), moving);
        if (found != area.end() && found + 1 != area.end()) {
            other = *(found + 1);
        }
    }
    if (other) {
        // All four sides are exchanged, so the two panels trade sizes as well as places: 0 to 0.4
        // and 0.4 to 0.6 become 0.4 to 0.6 and 0 to 0.4.
        for (int side = 0; side < 4; ++side) {
            std::swap(moving->layout.side(side), other->layout.side(side));
        }
    }

    // The drag goes on along the moved panel's new start edge when that is again a line between
    // two panels of one area.
    const Rect r = WindowClient::dockedRect(moving->layout, width, height, Setting::Metric::WindowSeparatorSize);
    // The probe is the middle of the moved panel's start edge in pixels: its top for a horizontal
    // line, its left for a vertical one.
    const int x = dragHorizontal ? r.x + r.width / 2 : r.x;
    const int y = dragHorizontal ? r.y : r.y + r.height / 2;
    std::optional<Separator> next = findSeparator(x, y);
    // Only a line between exactly two panels of one area continues the drag. That line then
    // becomes the drag line and the point is returned; otherwise the drag set is emptied.
    if (next && completeDragSet(*next) && next->clients.size() == 2 &&
        next->clients[0]->layout.area == next->clients[1]->layout.area) {
        dragHorizontal = next->horizontal;
        dragEdge = next->edge;
        dragClients = std::move(next->clients);
        return POINT{x, y};
    }
    dragClients.clear();
    return std::nullopt;
}

} // namespace Window
