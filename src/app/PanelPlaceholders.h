#pragma once

#include "window/WindowClient.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace App {

// Empty panels that hold the places of the main window's panels (timeline, preview, settings,
// lists, explorers, log) with their titles, sections and default placements, so the docking
// layout is complete while the panels themselves do not exist yet. UI thread only.
class PanelPlaceholders {
public:
    PanelPlaceholders();
    PanelPlaceholders(const PanelPlaceholders&) = delete;
    PanelPlaceholders& operator=(const PanelPlaceholders&) = delete;

private:
    class Panel : public Window::WindowClient {
    public:
        using WindowClient::WindowClient;
        void procPaint() override;
        void recreateClient() override;
    };

    // The panels' ids point into these; declared first, so they outlive the panels.
    std::deque<std::wstring> titles_;
    std::vector<std::unique_ptr<Panel>> panels_;
};

} // namespace App
