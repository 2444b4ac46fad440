#include "window/WindowService.h"

#include "setting/Metric.h"
#include "system/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <numeric>

// The docking layout: panels keep four fractions of the docking space; the areas (0 left,
// 1 right, 2 top, 3 bottom, 4 centre) share it in that order and stack their panels.
namespace Window {

namespace {

using Style = WindowRenderTarget::StyleColor;

constexpr float minimumExtent = 0.001f;

struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float width() const { return std::max(right - left, 0.0f); }
    float height() const { return std::max(bottom - top, 0.0f); }
};

// Areas 0 and 1 stack their panels top to bottom, the others left to right.
bool stacksVertically(int32_t area)
{
    return area == 0 || area == 1;
}

Box boundingBox(const std::vector<WindowClient*>& clients)
{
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
    return stacksVertically(area) ? std::pair{1, 3} : std::pair{0, 2};
}

} // namespace

void WindowService::registerClient(WindowClient* client)
{
    const auto found = clientIds_.find(client->windowId);
    if (found != clientIds_.end()) {
        found->second.client = client;
    } else {
        clientIds_.emplace(client->windowId, WindowClientReference{static_cast<int32_t>(clientIds_.size()), client});
    }
    if (!client->isFloating()) {
        dockedClients_.push_back(client);
    }
}

void WindowService::unregisterClient(WindowClient* client)
{
    const auto found = clientIds_.find(client->windowId);
    if (found != clientIds_.end() && found->second.client == client) {
        found->second.client = nullptr;
    }
    std::erase(dockedClients_, client);
    std::erase(dragClients_, client);
}

std::vector<WindowClient*> WindowService::getAreaClients(int32_t area) const
{
    std::vector<WindowClient*> result;
    for (WindowClient* client : dockedClients_) {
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

void WindowService::normalizeLayout()
{
    for (WindowClient* client : dockedClients_) {
        WindowClient::LayoutConfig& layout = client->layout;
        layout.left = std::clamp(layout.left, 0.0f, 0.999f);
        layout.top = std::clamp(layout.top, 0.0f, 0.999f);
        layout.right = std::clamp(layout.right, layout.left, 1.0f);
        layout.bottom = std::clamp(layout.bottom, layout.top, 1.0f);
    }

    Box remaining{0.0f, 0.0f, 1.0f, 1.0f};
    for (int32_t area = 0; area <= 4; ++area) {
        const std::vector<WindowClient*> clients = getAreaClients(area);
        if (clients.empty()) {
            continue;
        }
        Box part = remaining;
        if (area != 4) {
            Box own = boundingBox(clients);
            if (own.right <= own.left || own.bottom <= own.top) {
                own = {0.0f, 0.0f, minimumExtent, minimumExtent};
            }
            std::vector<WindowClient*> later;
            for (int32_t next = area + 1; next <= 4; ++next) {
                const std::vector<WindowClient*> more = getAreaClients(next);
                later.insert(later.end(), more.begin(), more.end());
            }
            const Box rest = later.empty() ? Box{} : boundingBox(later);
            const bool alongX = stacksVertically(area);
            const float a = alongX ? own.width() : own.height();
            const float b = alongX ? rest.width() : rest.height();
            const float share = b == 0.0f ? 1.0f : a / (a + b);
            switch (area) {
            case 0:
                part.right = part.left + share * (remaining.right - remaining.left);
                remaining.left = part.right;
                break;
            case 1:
                part.left = part.right - share * (remaining.right - remaining.left);
                remaining.right = part.left;
                break;
            case 2:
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
        const auto centre = [startSide, endSide](const WindowClient* client) {
            return client->layout.side(startSide) + client->layout.side(endSide);
        };
        std::vector<WindowClient*> stacked = clients;
        std::stable_sort(stacked.begin(), stacked.end(),
                         [&](const WindowClient* a, const WindowClient* b) { return centre(a) < centre(b); });
        std::vector<float> extents;
        for (const WindowClient* client : stacked) {
            extents.push_back(std::max(client->layout.side(endSide) - client->layout.side(startSide), minimumExtent));
        }
        const float total = std::accumulate(extents.begin(), extents.end(), 0.0f);
        const bool vertical = stacksVertically(area);
        const float start = vertical ? part.top : part.left;
        const float length = vertical ? part.bottom - part.top : part.right - part.left;
        float sum = 0.0f;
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

void WindowService::fitClientIntoArea(WindowClient* client)
{
    WindowClient::LayoutConfig& layout = client->layout;
    std::vector<WindowClient*> clients = getAreaClients(layout.area);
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
    for (WindowClient* other : dockedClients_) {
        if (other == client || other->isHidden()) {
            continue;
        }
        WindowClient::LayoutConfig& moved = other->layout;
        switch (layout.area) {
        case 0:
            moved.left = (moved.left - 1) * (1 - w) + 1;
            moved.right = (moved.right - 1) * (1 - w) + 1;
            break;
        case 1:
            moved.left *= 1 - w;
            moved.right *= 1 - w;
            break;
        case 2:
            moved.top = (moved.top - 1) * (1 - h) + 1;
            moved.bottom = (moved.bottom - 1) * (1 - h) + 1;
            break;
        case 3:
            moved.top *= 1 - h;
            moved.bottom *= 1 - h;
            break;
        default:
            break;
        }
    }
}

void WindowService::moveClientToFirst(WindowClient* client)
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
    normalizeLayout();
}

void WindowService::moveClientToLast(WindowClient* client)
{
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
    normalizeLayout();
}

void WindowService::updateLayout()
{
    RECT client{};
    if (mainWindow_.get()) {
        ::GetClientRect(mainWindow_.get(), &client);
    }
    layoutClients(client.right - client.left, client.bottom - client.top);
    for (const auto& [id, reference] : clientIds_) {
        if (reference.client && reference.client->floatingWindow) {
            ::ShowWindow(reference.client->floatingWindow->getWindow(),
                         reference.client->isHidden() ? SW_HIDE : SW_SHOWNA);
            reference.client->updatePlacement(false);
        }
    }
}

void WindowService::layoutClients(int32_t width, int32_t height)
{
    if (width != renderTarget_.getWidth() || height != renderTarget_.getHeight()) {
        renderTarget_.resize(width, height);
    }
    clientRect_ = {0, 0, width, height};
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    // Each panel leaves the separator on its right and bottom, so the last one's falls outside
    // the window; the footer keeps its height.
    dockWidth_ = width + Setting::Metric::WindowSeparatorSize - 2;
    dockHeight_ = height + Setting::Metric::WindowSeparatorSize - Setting::Metric::FooterHeight;
    relayout();
    if (mainWindow_.get()) {
        ::ValidateRect(mainWindow_.get(), nullptr);
    }
}

void WindowService::relayout()
{
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    normalizeLayout();
    bool anyVisible = false;
    for (size_t i = 0; i < dockedClients_.size(); ++i) {
        WindowClient* client = dockedClients_[i];
        if (!client->isHidden()) {
            anyVisible = true;
            client->updatePlacement(true);
        }
    }
    if (!anyVisible) {
        paintEmptySpace();
    }
    paintFooter();
    paintClients();
}

void WindowService::paintWindow()
{
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    bool anyVisible = false;
    for (size_t i = 0; i < dockedClients_.size(); ++i) {
        WindowClient* client = dockedClients_[i];
        if (!client->isHidden()) {
            anyVisible = true;
            client->procPaint();
        }
    }
    if (!anyVisible) {
        paintEmptySpace();
    }
    paintFooter();
    paintClients();
}

void WindowService::paintEmptySpace()
{
    const int32_t s = Setting::Metric::WindowSeparatorSize;
    renderTarget_.fillRectangle(1, 0, dockWidth_ - s + 1, dockHeight_ - s, Style::Background);
    renderTarget_.drawRectangle(0, -1, dockWidth_ - s + 2, dockHeight_ - s + 1, Style::WindowBorder);
}

void WindowService::paintClients()
{
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    const int32_t s = Setting::Metric::WindowSeparatorSize;
    const WindowMouseService* mouse = System::Singleton<WindowMouseService>::instance;
    const bool dragging = mouse && mouse->isDragging() && mouse->getCaptured() == this;
    for (const WindowClient* client : dockedClients_) {
        if (client->isHidden()) {
            continue;
        }
        const Rect& r = client->rect;
        if (r.x + r.width + s < dockWidth_) {
            renderTarget_.fillRectangle(r.x + r.width, r.y, r.x + r.width + s, r.y + r.height, Style::WindowSeparator);
        }
        if (r.y + r.height + s < dockHeight_) {
            renderTarget_.fillRectangle(r.x, r.y + r.height, r.x + r.width + s, r.y + r.height + s,
                                        Style::WindowSeparator);
        }
    }
    for (WindowClient* client : dockedClients_) {
        if (client->isHidden()) {
            continue;
        }
        const Rect& r = client->rect;
        const bool focus =
            dragging && std::find(dragClients_.begin(), dragClients_.end(), client) != dragClients_.end();
        renderTarget_.drawRectangle(r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1,
                                    focus ? Style::BorderFocus : Style::WindowBorder);
    }
}

} // namespace Window
