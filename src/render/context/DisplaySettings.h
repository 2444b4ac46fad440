#pragma once

#include "system/Config.h"

#include <memory>

namespace Render {

// The preview's display switches, section "Render.video" of the main settings file: the edit
// commands toggle them, the preview and the camera control read them when they draw. Process-wide
// singleton, UI thread.
class DisplaySettings {
public:
    // Bound to the setting service's main store when it exists, written back when destroyed.
    DisplaySettings();
    ~DisplaySettings();
    DisplaySettings(const DisplaySettings&) = delete;
    DisplaySettings& operator=(const DisplaySettings&) = delete;

    int gridXY = 0;
    int cameraGrid = 1;
    int visibleClippingObject = 1;
    int cameraFreeView = 0;

private:
    System::Config::Section section_{"Render.video"};
    System::Config::Int gridXYSetting_{section_, "GridXY", &gridXY};
    System::Config::Int cameraGridSetting_{section_, "CameraGrid", &cameraGrid};
    System::Config::Int visibleClippingObjectSetting_{section_, "VisibleClippingObject", &visibleClippingObject};
    System::Config::Int cameraFreeViewSetting_{section_, "CameraFreeView", &cameraFreeView};
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Render
