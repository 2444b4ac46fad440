/*
 * Handles the mouse on the separators between docked panels. A move over a separator shows a
 * resize cursor. A left press records the separator's orientation, edge position and complete set
 * of panels in dock_, and starts a drag with the mouse service. Each drag step moves the shared
 * edge in fractions of the dock's extent, clamped so that no panel gets smaller than
 * leastPanelSize, or swaps two panels that share an area. A non-empty dock_.dragClients marks a
 * drag in progress, and losing capture clears it.
 */
#include "window/WindowService.h"

#include "setting/Metric.h"
#include "system/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowMouseService.h"

#include <algorithm>

// Dragging the separators between docked panels: the mouse side of the drag; the geometry is the
// dock layout's.
namespace Window {

namespace {

// The least size of a dragged panel, in pixels.
constexpr float leastPanelSize = 24.0f;

using Cursor = Cursor;

// A horizontal separator moves up and down, hence the north-south cursor.
Cursor resizeCursor(bool horizontal)
{
    return horizontal ? Cursor::SizeNS : Cursor::SizeWE;
}

Cursor swapCursor(bool horizontal)
{
    return horizontal ? Cursor::SwapNS : Cursor::SwapWE;
}

} // namespace

void WindowService::procMouseMove(int x, int y)
{
    // Away from a separator this leaves the cursor as it is.
    if (const std::optional<Separator> separator = findSeparator(x, y)) {
        if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
            mouse->getCursors().setCursor(resizeCursor(separator->horizontal));
        }
    }
}

void WindowService::procLeftButtonDown(int x, int y)
{
    std::optional<Separator> separator = findSeparator(x, y);
    // A separator whose set of panels cannot be completed starts no drag.
    if (!separator || !completeDragSet(*separator)) {
        return;
    }
    dock_.dragHorizontal = separator->horizontal;
    dock_.dragEdge = separator->edge;
    dock_.dragClients = std::move(separator->clients);
    if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
        mouse->getPress().beginDrag(x, y, resizeCursor(dock_.dragHorizontal));
    }
    // This repaints the borders so that the dragged panels show the focus colour.
    paintClients();
}

void WindowService::procMouseDrag(int dx, int dy)
{
    if (dock_.dragClients.empty()) {
        return;
    }
    auto* mouse = System::Singleton<WindowMouseService>::find();
    // The extent is the dock size along the drag axis; an empty dock ignores the step.
    const float extent = static_cast<float>(dock_.dragHorizontal ? dock_.height : dock_.width);
    if (extent <= 0.0f) {
        return;
    }
    const int d = dock_.dragHorizontal ? dy : dx;
    // n is the press-time edge plus the offset as a fraction. Example: with a height of 580, least
    // is about 0.041, and from an edge of 0.5, a 58-pixel offset gives n = 0.6.
    const float least = leastPanelSize / extent;
    float n = dock_.dragEdge + d / extent;

    // Two panels in one area can trade places instead of resizing when the drag heads into one of
    // them.
    if (dock_.dragClients.size() == 2 && dock_.dragClients[0]->layout.area == dock_.dragClients[1]->layout.area &&
        d != 0) {
        const bool towardsStart = d < 0;
        // ahead is the panel lying in the direction of the move: the first one when moving towards
        // the start, otherwise the second.
        const WindowClient* ahead = towardsStart ? dock_.dragClients[0] : dock_.dragClients[1];
        const float farEdge = ahead->layout.side(ahead->dragFarSide);
        // Within least of that panel's far edge, the swap cursor shows. Only past the far edge
        // itself do the panels exchange, and in both cases the edge is not moved.
        if (towardsStart ? n < farEdge + least : n > farEdge - least) {
            if (mouse) {
                mouse->getCursors().setCursor(swapCursor(dock_.dragHorizontal));
            }
            if (towardsStart ? n < farEdge : n > farEdge) {
                exchangeClients(towardsStart);
            }
            return;
        }
        // Outside the swap zone the resize cursor returns.
        if (mouse) {
            mouse->getCursors().setCursor(resizeCursor(dock_.dragHorizontal));
        }
    }

    float low = 0.0f;
    float high = 1.0f;
    for (const WindowClient* client : dock_.dragClients) {
        const float farEdge = client->layout.side(client->dragFarSide);
        // A panel whose dragged side is 2 or more lies past the edge and raises the lower bound;
        // the others lower the upper bound. For example, far edges at 0.2 and 0.8 with a least of
        // 0.05 give a range of 0.25 to 0.75.
        if (client->dragSide >= 2) {
            low = std::max(low, farEdge + least);
        } else {
            high = std::min(high, farEdge - least);
        }
    }
    // If the bounds cross, no position fits every panel, and the edge stays where the press put
    // it.
    n = low <= high ? std::clamp(n, low, high) : dock_.dragEdge;
    // Compared with where the line is now, so that moving back to the press point restores it.
    const WindowClient* first = dock_.dragClients[0];
    if (n != first->layout.side(first->dragSide)) {
        for (WindowClient* client : dock_.dragClients) {
            // Every panel on the line gets the same value, so their shared edge stays aligned.
            client->layout.side(client->dragSide) = n;
        }
        relayout();
    }
}

void WindowService::exchangeClients(bool towardsStart)
{
    auto* mouse = System::Singleton<WindowMouseService>::find();
    // The exchange returns a new drag origin for the offsets that follow; without one, the drag is
    // cancelled.
    if (const std::optional<POINT> next = dock_.exchangeClients(towardsStart)) {
        if (mouse) {
            mouse->getPress().moveDragOrigin(next->x, next->y);
        }
    } else if (mouse) {
        mouse->getPress().cancelDrag();
    }
    // This relayouts whether or not the exchange succeeded.
    relayout();
}

void WindowService::procCaptureLost()
{
    // With the set empty, procMouseDrag ignores any further steps and the borders lose their focus
    // colour.
    dock_.dragClients.clear();
    paintClients();
}

} // namespace Window
