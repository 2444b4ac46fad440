#pragma once

#include "window/WindowClient.h"
#include "window/WindowDrawTarget.h"

#include <cstdint>
#include <string>

namespace Window {

// A panel bound to the render target of the window that shows it (its floating window, else the
// main window). UI thread only.
class WindowClientRenderTarget : public WindowClient, public WindowDrawTarget {
public:
    WindowClientRenderTarget(const wchar_t* windowId, const std::string& sectionName, const DefaultLayout& defaults,
                             int32_t kind);
};

} // namespace Window
