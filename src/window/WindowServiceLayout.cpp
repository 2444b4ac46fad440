/*
 * Keeps a registry of panels keyed by window id, forwards geometry questions to the dock layout,
 * and turns the window size into a dock size, panel placements and paint. updateLayout reads the
 * client size and calls layoutClients. layoutClients resizes the render target, sets the dock size
 * and calls relayout. relayout normalises the layout, places the visible docked panels, then
 * paints the empty space, the footer, and the separators and borders. paintWindow paints the same
 * way but keeps the current placements. Floating panels are placed only by updateLayout, after the
 * docked ones.
 */
#include "window/WindowService.h"

#include "setting/Metric.h"
#include "system/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"

#include <algorithm>

// The main window's side of the docking layout: registering panels, sizing the docking space and
// painting it; the geometry is the dock layout's.
namespace Window {

namespace {

using Style = WindowRenderTarget::StyleColor;

} // namespace

void WindowService::registerClient(WindowClient* client)
{
    // A window id that is already known keeps its index and only swaps the client pointer. A new
    // id takes the current map size as its index, so the third id gets 2; unregisterClient nulls
    // entries rather than erasing them, so indexes stay distinct.
    const auto found = clientIds_.find(client->windowId);
    if (found != clientIds_.end()) {
        found->second.client = client;
    } else {
        clientIds_.emplace(client->windowId, WindowClientReference{static_cast<int32_t>(clientIds_.size()), client});
    }
    // Only docked panels join dock_.clients; floating ones are reached through clientIds_ alone.
    if (!client->isFloating()) {
        dock_.clients.push_back(client);
    }
}

void WindowService::unregisterClient(WindowClient* client)
{
    const auto found = clientIds_.find(client->windowId);
    // The entry is cleared only if it still points at this client, so unregistering an old client
    // after a newer one took its id leaves the newer one registered.
    if (found != clientIds_.end() && found->second.client == client) {
        found->second.client = nullptr;
    }
    // The client is also removed from the drag set, so a drag in progress never moves a panel that
    // is gone.
    std::erase(dock_.clients, client);
    std::erase(dock_.dragClients, client);
}

std::vector<WindowClient*> WindowService::getAreaClients(int32_t area) const
{
    return dock_.getAreaClients(area);
}

void WindowService::normalizeLayout()
{
    dock_.normalize();
}

void WindowService::fitClientIntoArea(WindowClient* client)
{
    dock_.fitClientIntoArea(client);
}

void WindowService::moveClientToFirst(WindowClient* client)
{
    dock_.moveClientToFirst(client);
}

void WindowService::moveClientToLast(WindowClient* client)
{
    dock_.moveClientToLast(client);
}

std::optional<WindowService::Separator> WindowService::findSeparator(int x, int y) const
{
    return dock_.findSeparator(x, y);
}

bool WindowService::completeDragSet(Separator& separator) const
{
    return dock_.completeDragSet(separator);
}

void WindowService::updateLayout()
{
    // Without a main window the rectangle stays zeroed and the layout runs at 0 by 0.
    RECT client{};
    if (mainWindow_.get()) {
        ::GetClientRect(mainWindow_.get(), &client);
    }
    layoutClients(client.right - client.left, client.bottom - client.top);
    // Floating panels are handled after the docked layout, each shown or hidden to match its own
    // hidden state.
    for (const auto& [id, reference] : clientIds_) {
        if (reference.client && reference.client->floatingWindow) {
            // A layout follows a change of language too.
            reference.client->floatingWindow->updateTexts();
            ::ShowWindow(reference.client->floatingWindow->getWindow(),
                         reference.client->isHidden() ? SW_HIDE : SW_SHOWNA);
            reference.client->updatePlacement(false);
        }
    }
}

void WindowService::layoutClients(int32_t width, int32_t height)
{
    // The render target is resized only on a real change of size.
    if (width != renderTarget_.getWidth() || height != renderTarget_.getHeight()) {
        renderTarget_.resize(width, height);
    }
    clientRect_ = {0, 0, width, height};
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    // Each panel leaves the separator on its right and bottom, so the last one's falls outside
    // the window; the footer keeps its height.
    dock_.width = width + Setting::Metric::WindowSeparatorSize - 2;
    dock_.height = height + Setting::Metric::WindowSeparatorSize - Setting::Metric::FooterHeight;
    // relayout opens its own draw scope, nested inside this one.
    relayout();
    // Everything has just been painted, so the whole client area is marked valid and no extra
    // paint message follows for it.
    if (mainWindow_.get()) {
        ::ValidateRect(mainWindow_.get(), nullptr);
    }
}

void WindowService::relayout()
{
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    normalizeLayout();
    // When no docked panel is visible, the dock area is painted as empty background instead.
    bool anyVisible = false;
    for (size_t i = 0; i < dock_.clients.size(); ++i) {
        WindowClient* client = dock_.clients[i];
        if (!client->isHidden()) {
            anyVisible = true;
            client->updatePlacement(true);
        }
    }
    if (!anyVisible) {
        paintEmptySpace();
    }
    // The footer and then the separators and borders are painted last, over whatever the panels
    // drew.
    paintFooter();
    paintClients();
}

void WindowService::paintWindow()
{
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    bool anyVisible = false;
    for (size_t i = 0; i < dock_.clients.size(); ++i) {
        WindowClient* client = dock_.clients[i];
        if (!client->isHidden()) {
            anyVisible = true;
            // Unlike relayout, this only repaints each panel and leaves its placement as it is.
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
    // With the 802-wide dock from the example, the fill runs from 1 to 799 and the border from 0
    // to 800. The border's top edge at -1 falls outside the window.
    renderTarget_.fillRectangle(1, 0, dock_.width - s + 1, dock_.height - s, Style::Background);
    renderTarget_.drawRectangle(0, -1, dock_.width - s + 2, dock_.height - s + 1, Style::WindowBorder);
}

void WindowService::paintClients()
{
    const WindowRenderTarget::DrawScope scope(renderTarget_);
    const int32_t s = Setting::Metric::WindowSeparatorSize;
    WindowMouseService* mouse = System::Singleton<WindowMouseService>::find();
    // Borders are highlighted only while the mouse service is dragging with this service as the
    // capture owner.
    const bool dragging = mouse && mouse->getPress().isDragging() && mouse->getPress().getCaptured() == this;
    for (const WindowClient* client : dock_.clients) {
        if (client->isHidden()) {
            continue;
        }
        const Rect& r = client->rect;
        // A strip is drawn only if it ends inside the dock. Example: a panel at x 0, 400 wide,
        // with s 4 ends at 404, which is under 802, so the strip from 400 to 404 is drawn.
        if (r.x + r.width + s < dock_.width) {
            renderTarget_.fillRectangle(r.x + r.width, r.y, r.x + r.width + s, r.y + r.height, Style::WindowSeparator);
        }
        if (r.y + r.height + s < dock_.height) {
            renderTarget_.fillRectangle(r.x, r.y + r.height, r.x + r.width + s, r.y + r.height + s,
                                        Style::WindowSeparator);
        }
    }
    // Borders come in a second pass so that no later separator strip paints over an earlier
    // border.
    for (WindowClient* client : dock_.clients) {
        if (client->isHidden()) {
            continue;
        }
        const Rect& r = client->rect;
        const bool focus = dragging && std::find(dock_.dragClients.begin(), dock_.dragClients.end(), client) !=
                                           dock_.dragClients.end();
        // The border sits one pixel outside the panel's rectangle, on the separator strips.
        renderTarget_.drawRectangle(r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1,
                                    focus ? Style::BorderFocus : Style::WindowBorder);
    }
}

} // namespace Window
