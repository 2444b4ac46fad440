#pragma once

#include "window/WindowClientRenderTarget.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace App {

// Empty panels that hold the places of the main window's panels (timeline, preview, settings,
// lists) with their titles, sections and default placements, so the docking
// layout is complete while the panels themselves do not exist yet. UI thread only.
class PanelPlaceholders {
public:
    PanelPlaceholders();
    PanelPlaceholders(const PanelPlaceholders&) = delete;
    PanelPlaceholders& operator=(const PanelPlaceholders&) = delete;

    // The panel of the id, or null.
    Window::WindowClient* findPanel(const std::wstring& windowId) const;

private:
    struct Definition {
        std::wstring title;
        std::string section;
        int32_t kind;
        Window::DefaultLayout layout;
    };

    class Panel : public Window::WindowClientRenderTarget {
    public:
        Panel(PanelPlaceholders& owner, size_t index);
        void procPaint() override;
        // Floating and docking again rebuild the panel in its place, as a real panel does.
        void recreateClient() override;

    private:
        PanelPlaceholders& owner_;
        size_t index_;
    };

    void add(std::wstring title, std::string section, int32_t kind, const Window::DefaultLayout& layout);

    // The panels' ids point into these; declared first, so they outlive the panels.
    std::deque<Definition> definitions_;
    std::vector<std::unique_ptr<Panel>> panels_;
};

} // namespace App
