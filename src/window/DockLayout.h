#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace Window {

class WindowClient;

// The geometry of the docked panels: each keeps four fractions of the docking space in its
// layout; the areas share the space and stack their panels; separators between panels are found
// and dragged as whole lines, and two panels of one area swap places. Plain arithmetic on the
// panels' layouts; the window service owns one and forwards its layout and drags here. UI thread.
class DockLayout {
public:
    struct Separator {
        bool horizontal;
        float edge;
        std::vector<WindowClient*> clients;
    };

    // The visible panels of the area in their stacking order.
    std::vector<WindowClient*> getAreaClients(int32_t area) const;
    // Clamps every layout and gives each area its share and each panel its place in the stack.
    void normalize();
    // Makes room in the panel's area for a panel that arrives there.
    void fitClientIntoArea(WindowClient* client);
    void moveClientToFirst(WindowClient* client);
    void moveClientToLast(WindowClient* client);

    // The line between the two panels nearest the point, when both lie within a separator's width.
    std::optional<Separator> findSeparator(int x, int y) const;
    // Adds the panels that continue the line at both of its ends, so that the separator moves as
    // one straight line; false when one side of it cannot be continued.
    bool completeDragSet(Separator& separator) const;
    // Swaps the dragged panel with its neighbour. The drag goes on from the returned point, along
    // the moved panel's new start edge, or ends (nothing, no drag panels).
    std::optional<POINT> exchangeClients(bool towardsStart);

    // The docked panels, and the docking space in pixels.
    std::vector<WindowClient*> clients;
    int32_t width = 0;
    int32_t height = 0;
    // The separator being dragged: its panels (the pressed pair first), direction and edge.
    std::vector<WindowClient*> dragClients;
    bool dragHorizontal = false;
    float dragEdge = 0.0f;
};

} // namespace Window
