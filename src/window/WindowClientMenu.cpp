/*
 * Implements the panel's placement commands and the window menu that offers them. Each menu item
 * calls setArea, a move method, setFloating or toggleVisible; these edit the panel's LayoutConfig
 * fractions or flags, then ask the window service to lay out again or, for floating, to rebuild
 * the panel after the current message. A ShowMemory shared by the whole file records the docked
 * panels' sides around a show. Closing that same panel straight away then gives the other panels
 * their old sides back.
 */
#include "window/WindowClient.h"

#include "event/EventCommand.h"
#include "window/BaseMenu.h"
#include "window/WindowFloating.h"
#include "window/WindowService.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Window {

namespace {

// The docked panels' places around the last show of a docked panel: showing takes space from
// the others, and hiding it again while they are still where the show put them gives every panel
// its place from before. UI thread.
class ShowMemory {
public:
    // One docked panel with a copy of its four side fractions, in LayoutConfig::side order.
    struct Place {
        WindowClient* client;
        float sides[4];
    };

    // Snapshots the panels in the given order; the order matters because restore compares the
    // lists position by position.
    static std::vector<Place> places(const std::vector<WindowClient*>& clients)
    {
        std::vector<Place> result;
        for (WindowClient* client : clients) {
            const WindowClient::LayoutConfig& layout = client->layout;
            result.push_back({client, {layout.left, layout.top, layout.right, layout.bottom}});
        }
        return result;
    }

    // A new show replaces both snapshots, so only the most recently shown panel can get a restore.
    void begin(WindowClient* client, const std::vector<WindowClient*>& clients)
    {
        shown_ = client;
        before_ = places(clients);
        after_.clear();
    }

    // Taken after the layout pass, so after_ holds the sides the show produced; until then after_
    // is empty and restore declines.
    void end(const std::vector<WindowClient*>& clients) { after_ = places(clients); }

    // Whether the places were given back.
    bool restore(WindowClient* client, const std::vector<WindowClient*>& clients)
    {
        // shown_ is cleared whatever the outcome, so a second hide, or hiding a different panel,
        // never restores.
        const bool shownLast = client == shown_ && !after_.empty();
        shown_ = nullptr;
        // Panels that came, went or moved since the show keep the layout as it is now.
        if (!shownLast || !samePlaces(places(clients), after_) || before_.size() != after_.size()) {
            return false;
        }
        // Every position must hold the same panel before and after; otherwise a panel that took
        // another's slot would receive that panel's sides.
        for (size_t i = 0; i < before_.size(); ++i) {
            if (before_[i].client != after_[i].client) {
                return false;
            }
        }
        // Writes the pre-show fractions back: if showing a panel moved a neighbour's bottom from
        // 0.5 to 0.33 and nothing changed since, the neighbour gets 0.5 again.
        for (const Place& place : before_) {
            for (int side = 0; side < 4; ++side) {
                place.client->layout.side(side) = place.sides[side];
            }
        }
        return true;
    }

private:
    // Sides count as equal within 1e-4, so rounding in the layout pass does not void a restore;
    // lists of different length compare unequal.
    static bool samePlaces(const std::vector<Place>& a, const std::vector<Place>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Place& x, const Place& y) {
            return x.client == y.client && std::equal(std::begin(x.sides), std::end(x.sides), std::begin(y.sides),
                                                      [](float p, float q) { return std::fabs(p - q) < 1e-4f; });
        });
    }

    WindowClient* shown_ = nullptr;
    std::vector<Place> before_;
    std::vector<Place> after_;
};

// A single memory for all panels, because one show changes the places of every docked panel.
ShowMemory showMemory;

} // namespace

// Returns at once when the panel is already in the requested state, so no second rebuild is
// queued; the flag is written before the rebuild reads the section.
bool WindowClient::setFloating(bool floating)
{
    if (floating == isFloating()) {
        return floating;
    }
    layout.floating = floating ? 1 : 0;
    if (floating) {
        // The floating window takes the panel's place on the screen.
        POINT corner{rect.x, rect.y};
        ::ClientToScreen(windowService->getMainWindow(), &corner);
        // The panel's corner in screen coordinates and its current size become the floating
        // window's placement, so the window appears where the docked panel was.
        layout.x = corner.x;
        layout.y = corner.y;
        layout.w = rect.width;
        layout.h = rect.height;
    } else {
        windowService->fitClientIntoArea(this);
    }
    // Both go to the main window's queue: the layout must see the rebuilt panel.
    windowService->requestRecreate(windowId);
    Event::postEventCommand(Event::EventCommandType::Relayout);
    return floating;
}

// Only a floating panel changes; for a docked one nothing happens and no layout pass runs.
void WindowClient::merge()
{
    if (isFloating()) {
        setFloating(false);
    }
}

void WindowClient::setArea(int32_t area)
{
    // The area is stored before merging, so a floating panel docks straight into the chosen area;
    // a docked one only needs a new layout pass.
    layout.area = area;
    if (isFloating()) {
        merge();
        return;
    }
    windowService->updateLayout();
}

void WindowClient::moveUp()
{
    // The panel trades places with the one before it by exchanging all four side fractions; as the
    // first panel, or alone, nothing moves but the layout still runs.
    const std::vector<WindowClient*> clients = windowService->getAreaClients(layout.area);
    const auto found = std::find(clients.begin(), clients.end(), this);
    if (clients.size() >= 2 && found != clients.end() && found != clients.begin()) {
        WindowClient* other = *(found - 1);
        std::swap(layout.left, other->layout.left);
        std::swap(layout.top, other->layout.top);
        std::swap(layout.right, other->layout.right);
        std::swap(layout.bottom, other->layout.bottom);
        windowService->normalizeLayout();
    }
    windowService->updateLayout();
}

void WindowClient::moveDown()
{
    // Moving down is moveUp of the next panel, which swaps the same pair and runs the layout pass
    // itself, hence the early return.
    const std::vector<WindowClient*> clients = windowService->getAreaClients(layout.area);
    const auto found = std::find(clients.begin(), clients.end(), this);
    if (clients.size() >= 2 && found != clients.end() && found + 1 != clients.end()) {
        (*(found + 1))->moveUp();
        return;
    }
    windowService->updateLayout();
}

void WindowClient::moveToFirst()
{
    windowService->moveClientToFirst(this);
    windowService->updateLayout();
}

void WindowClient::moveToLast()
{
    windowService->moveClientToLast(this);
    windowService->updateLayout();
}

void WindowClient::toggleVisible()
{
    // A hidden panel is about to be shown. Only docked panels use the show memory; a floating
    // panel just shows or hides its own window.
    const bool show = isHidden();
    const bool docked = !isFloating();
    if (docked && show) {
        showMemory.begin(this, windowService->getDockedClients());
        // The snapshot is taken before fitClientIntoArea, so before_ holds the places from before
        // any space was given to the shown panel.
        windowService->fitClientIntoArea(this);
    } else if (docked) {
        // On hiding, the places are restored before the layout pass so that pass uses them; when
        // restore declines, the others keep their current fractions.
        showMemory.restore(this, windowService->getDockedClients());
    }
    setVisible(show);
    windowService->updateLayout();
    if (docked && show) {
        // Recorded after updateLayout so that after_ matches what a later restore compares
        // against.
        showMemory.end(windowService->getDockedClients());
    }
}

// A floating panel gets only merge and close; a docked one gets one radio item per DockArea, the
// move submenu and, when its kind allows, separation.
void WindowClient::createWindowMenu(BaseMenu& menu)
{
    BaseMenu sub(menu, L"ウィンドウ配置");
    if (isFloating()) {
        sub.insertItem(L"ウィンドウを統合", [this] { merge(); });
    } else {
        // Indexed by DockArea value, so the labels follow the order left, right, top, bottom,
        // centre.
        const wchar_t* areas[] = {L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア", L"中央エリア"};
        for (int32_t area = DockLeft; area <= DockCentre; ++area) {
            const MenuItem item = sub.insertItem(areas[area], [this, area] { setArea(area); });
            // The panel's current area carries the check, e.g. area 3 checks the fourth item.
            item.setRadioCheck();
            ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                            MF_BYCOMMAND | (layout.area == area ? MF_CHECKED : MF_UNCHECKED));
        }
        sub.insertSeparator();
        BaseMenu move(sub, L"ウィンドウの移動");
        const std::vector<WindowClient*> clients = windowService->getAreaClients(layout.area);
        const auto n = static_cast<int>(clients.size());
        // With three panels in the area, i 0 greys first and up while down and last stay enabled;
        // i 2 greys down and last instead.
        const auto i = static_cast<int>(std::find(clients.begin(), clients.end(), this) - clients.begin());
        const bool upGreyed = n <= 1 || i == 0;
        const bool downGreyed = n <= 1 || i >= n - 1;
        const std::pair<MenuItem, bool> items[] = {
            {move.insertItem(L"先頭に移動", [this] { moveToFirst(); }), upGreyed},
            {move.insertItem(L"上に移動", [this] { moveUp(); }), upGreyed},
            {move.insertItem(L"下に移動", [this] { moveDown(); }), downGreyed},
            {move.insertItem(L"最後に移動", [this] { moveToLast(); }), downGreyed},
        };
        for (const auto& [item, greyed] : items) {
            if (greyed) {
                ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
            }
        }
        // KindDockedOnly panels never offer separation; both floating kinds do.
        if (kind != KindDockedOnly) {
            sub.insertItem(L"ウィンドウを分離", [this] { setFloating(true); });
        }
    }
    sub.insertSeparator();
    // Closing only hides the panel through toggleVisible; the panel object stays.
    sub.insertItem(L"ウィンドウを閉じる", [this] { toggleVisible(); });
}

// The menu is rebuilt on every request, so its checks and greyed items follow the current layout.
void WindowClient::procContextMenu(int x, int y)
{
    PopupMenu menu;
    createWindowMenu(menu);
    menu.show();
}

} // namespace Window
