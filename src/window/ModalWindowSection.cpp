#include "window/ModalWindowSection.h"

#include "system/Singleton.h"
#include "window/WindowClient.h"
#include "window/WindowDocument.h"
#include "window/WindowFloating.h"
#include "window/WindowService.h"

namespace Window {

ModalWindowSection::ModalWindowSection()
{
    WindowDocument::get().stopPlayback();
    auto* service = System::Singleton<WindowService>::find();
    if (!service) {
        return;
    }
    const auto record = [this](HWND window) {
        if (window && ::IsWindow(window)) {
            windows_.emplace(window, ::IsWindowEnabled(window) != FALSE);
        }
    };
    record(service->getMainWindow());
    for (const auto& [id, reference] : service->getClientIds()) {
        if (reference.client && reference.client->floatingWindow) {
            record(reference.client->floatingWindow->getWindow());
        }
    }
    for (const auto& [window, enabled] : windows_) {
        if (enabled) {
            ::EnableWindow(window, FALSE);
        }
    }
}

ModalWindowSection::~ModalWindowSection()
{
    const HWND mainWindow =
        System::Singleton<WindowService>::find() ? System::Singleton<WindowService>::get().getMainWindow() : nullptr;
    for (const auto& [window, enabled] : windows_) {
        // A panel may have docked meanwhile, taking its floating window with it.
        if (!enabled || !::IsWindow(window)) {
            continue;
        }
        ::EnableWindow(window, TRUE);
        if (window == mainWindow) {
            ::SetForegroundWindow(window);
            // The bar is not repainted by itself once the box or dialog over it has gone.
            ::DrawMenuBar(window);
        }
    }
}

} // namespace Window
