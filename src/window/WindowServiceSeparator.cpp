#include "window/WindowService.h"

#include "setting/Metric.h"
#include "system/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

// Dragging the separators between docked panels: every panel whose side lies on the dragged line
// moves with it; two panels of one area swap places when one is pushed past the other.
namespace Window {

namespace {

constexpr float tolerance = 1e-4f;
// The least size of a dragged panel, in pixels.
constexpr float leastPanelSize = 24.0f;

bool same(float a, float b)
{
    return std::fabs(a - b) < tolerance;
}

using Cursor = WindowMouseService::Cursor;

Cursor resizeCursor(bool horizontal)
{
    return horizontal ? Cursor::SizeNS : Cursor::SizeWE;
}

Cursor swapCursor(bool horizontal)
{
    return horizontal ? Cursor::SwapNS : Cursor::SwapWE;
}

} // namespace

std::optional<WindowService::Separator> WindowService::findSeparator(int x, int y) const
{
    const int32_t s = Setting::Metric::WindowSeparatorSize;
    std::vector<std::pair<int, WindowClient*>> byDistance;
    for (WindowClient* client : dockedClients_) {
        int distance = 65536;
        if (!client->isHidden()) {
            const Rect r = WindowClient::dockedRect(client->layout, dockWidth_, dockHeight_, s);
            const int dx = std::max(r.x - x, x - (r.x + r.width));
            const int dy = std::max(r.y - y, y - (r.y + r.height));
            distance = std::max(dx, dy);
        }
        byDistance.emplace_back(distance, client);
    }
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (byDistance.size() < 2 || byDistance[0].first > s || byDistance[1].first > s) {
        return std::nullopt;
    }
    WindowClient* first = byDistance[0].second;
    WindowClient* second = byDistance[1].second;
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

// Adds the panels that continue the line at both of its ends, so that the separator moves as one
// straight line; false when one side of it cannot be continued.
bool WindowService::completeDragSet(Separator& separator) const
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
        for (WindowClient* client : dockedClients_) {
            if (!client->isHidden() && !isMember(client) && same(client->layout.side(movingSide), separator.edge) &&
                same(client->layout.side(touchingSide), position)) {
                return client;
            }
        }
        return nullptr;
    };

    for (const bool atStart : {true, false}) {
        const int endSide = atStart ? lengthStart : lengthEnd;
        const int touchingSide = atStart ? lengthEnd : lengthStart;
        const auto outermost = [&](const std::vector<WindowClient*>& side) {
            return *std::min_element(side.begin(), side.end(), [&](const WindowClient* a, const WindowClient* b) {
                return atStart ? a->layout.side(endSide) < b->layout.side(endSide)
                               : a->layout.side(endSide) > b->layout.side(endSide);
            });
        };
        for (size_t guard = 0; guard <= dockedClients_.size(); ++guard) {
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
    separator.clients = {before[0], after[0]};
    separator.clients.insert(separator.clients.end(), before.begin() + 1, before.end());
    separator.clients.insert(separator.clients.end(), after.begin() + 1, after.end());
    return true;
}

void WindowService::procMouseMove(int x, int y)
{
    if (const std::optional<Separator> separator = findSeparator(x, y)) {
        if (auto* mouse = System::Singleton<WindowMouseService>::instance) {
            mouse->setCursor(resizeCursor(separator->horizontal));
        }
    }
}

void WindowService::procLeftButtonDown(int x, int y)
{
    std::optional<Separator> separator = findSeparator(x, y);
    if (!separator || !completeDragSet(*separator)) {
        return;
    }
    dragHorizontal_ = separator->horizontal;
    dragEdge_ = separator->edge;
    dragClients_ = std::move(separator->clients);
    if (auto* mouse = System::Singleton<WindowMouseService>::instance) {
        mouse->beginDrag(x, y, resizeCursor(dragHorizontal_));
    }
    paintClients();
}

void WindowService::procMouseDrag(int dx, int dy)
{
    if (dragClients_.empty()) {
        return;
    }
    auto* mouse = System::Singleton<WindowMouseService>::instance;
    const float extent = static_cast<float>(dragHorizontal_ ? dockHeight_ : dockWidth_);
    if (extent <= 0.0f) {
        return;
    }
    const int d = dragHorizontal_ ? dy : dx;
    const float least = leastPanelSize / extent;
    float n = dragEdge_ + d / extent;

    if (dragClients_.size() == 2 && dragClients_[0]->layout.area == dragClients_[1]->layout.area && d != 0) {
        const bool towardsStart = d < 0;
        const WindowClient* ahead = towardsStart ? dragClients_[0] : dragClients_[1];
        const float farEdge = ahead->layout.side(ahead->dragFarSide);
        if (towardsStart ? n < farEdge + least : n > farEdge - least) {
            if (mouse) {
                mouse->setCursor(swapCursor(dragHorizontal_));
            }
            if (towardsStart ? n < farEdge : n > farEdge) {
                exchangeClients(towardsStart);
            }
            return;
        }
        if (mouse) {
            mouse->setCursor(resizeCursor(dragHorizontal_));
        }
    }

    float low = 0.0f;
    float high = 1.0f;
    for (const WindowClient* client : dragClients_) {
        const float farEdge = client->layout.side(client->dragFarSide);
        if (client->dragSide >= 2) {
            low = std::max(low, farEdge + least);
        } else {
            high = std::min(high, farEdge - least);
        }
    }
    n = low <= high ? std::clamp(n, low, high) : dragEdge_;
    // Compared with where the line is now, so that moving back to the press point restores it.
    const WindowClient* first = dragClients_[0];
    if (n != first->layout.side(first->dragSide)) {
        for (WindowClient* client : dragClients_) {
            client->layout.side(client->dragSide) = n;
        }
        relayout();
    }
}

void WindowService::exchangeClients(bool towardsStart)
{
    for (WindowClient* client : dragClients_) {
        client->layout.side(client->dragSide) = dragEdge_;
    }
    WindowClient* moving = dragClients_[1];
    WindowClient* other = nullptr;
    if (towardsStart) {
        other = dragClients_[0];
    } else {
        const std::vector<WindowClient*> area = getAreaClients(moving->layout.area);
        const auto found = std::find(area.begin(), area.end(), moving);
        if (found != area.end() && found + 1 != area.end()) {
            other = *(found + 1);
        }
    }
    if (other) {
        for (int side = 0; side < 4; ++side) {
            std::swap(moving->layout.side(side), other->layout.side(side));
        }
    }

    // The drag goes on along the moved panel's new start edge when that is again a line between
    // two panels of one area.
    auto* mouse = System::Singleton<WindowMouseService>::instance;
    const Rect r =
        WindowClient::dockedRect(moving->layout, dockWidth_, dockHeight_, Setting::Metric::WindowSeparatorSize);
    const int x = dragHorizontal_ ? r.x + r.width / 2 : r.x;
    const int y = dragHorizontal_ ? r.y : r.y + r.height / 2;
    std::optional<Separator> next = findSeparator(x, y);
    if (next && completeDragSet(*next) && next->clients.size() == 2 &&
        next->clients[0]->layout.area == next->clients[1]->layout.area) {
        dragHorizontal_ = next->horizontal;
        dragEdge_ = next->edge;
        dragClients_ = std::move(next->clients);
        if (mouse) {
            mouse->moveDragOrigin(x, y);
        }
    } else {
        dragClients_.clear();
        if (mouse) {
            mouse->cancelDrag();
        }
    }
    relayout();
}

void WindowService::procCaptureLost()
{
    dragClients_.clear();
    paintClients();
}

} // namespace Window
