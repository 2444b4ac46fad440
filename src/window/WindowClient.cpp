/*
 * Places a panel from a layout kept in an ini section, either docked in the main window or in its
 * own floating window. LayoutConfig ties each layout field to a key of that section. The
 * constructor decides once whether to float and registers with the window service, and the
 * destructor unregisters before dropping the floating window. updatePlacement turns the layout
 * into rect: docked panels take fractions of the dock area, and floating panels fill their window.
 * It calls procMove and procPaint when rect changes or when forced.
 */
#include "window/WindowClient.h"

#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/WindowFloating.h"
#include "window/WindowService.h"

#include <algorithm>

namespace Window {

namespace {

// Hidden panels are parked at this empty rectangle. Its width is 0, so contains never matches any
// point there.
constexpr Rect hiddenRect{65536, 65536, 0, 0};

} // namespace

WindowClient::LayoutConfig::LayoutConfig(const std::string& sectionName, const DefaultLayout& defaults,
                                         System::IniFile& store)
    : left(defaults.left), top(defaults.top), right(defaults.right), bottom(defaults.bottom), area(defaults.area),
      hide(defaults.visible ? 0 : 1), floating(0), x(0), y(0), w(0), h(0), zoom(0), section_(sectionName),
      leftParameter_(section_, "left", &left), topParameter_(section_, "top", &top),
      rightParameter_(section_, "right", &right), bottomParameter_(section_, "bottom", &bottom),
      areaParameter_(section_, "area", &area), hideParameter_(section_, "hide", &hide),
      floatingParameter_(section_, "floating", &floating), xParameter_(section_, "x", &x),
      yParameter_(section_, "y", &y), wParameter_(section_, "w", &w), hParameter_(section_, "h", &h),
      zoomParameter_(section_, "zoom", &zoom), binding_(section_, store)
{
}

float& WindowClient::LayoutConfig::side(int index)
{
    // Indexes 0 to 3 give left, top, right and bottom, and any other index also gives bottom.
    switch (index) {
    case 0:
        return left;
    case 1:
        return top;
    case 2:
        return right;
    default:
        return bottom;
    }
}

WindowClient::WindowClient(const wchar_t* windowId, const std::string& sectionName, const DefaultLayout& defaults,
                           int32_t kind)
    : WindowClient(System::Singleton<WindowService>::get(),
                   System::Singleton<Setting::SettingService>::get().getMainStore(), windowId, sectionName, defaults,
                   kind)
{
}

WindowClient::WindowClient(WindowService& service, System::IniFile& store, const wchar_t* windowId,
                           const std::string& sectionName, const DefaultLayout& defaults, int32_t kind)
    : WindowMouse(nullptr, &rect, 100), windowService(&service), windowId(windowId), kind(kind),
      layout(sectionName, defaults, store)
{
    // A floating window is made only when the stored floating flag is set and the kind is not
    // KindDockedOnly. The choice is fixed for the life of this object.
    if (layout.floating && kind != KindDockedOnly) {
        floatingWindow = std::make_unique<WindowFloating>(*this);
    }
    // hwnd is taken after the floating window exists, so it names that window or, failing that,
    // the main window.
    hwnd = floatingWindow ? floatingWindow->getWindow() : service.getMainWindow();
    service.registerClient(this);
}

WindowClient::~WindowClient()
{
    // The service forgets the panel before its floating window goes.
    windowService->unregisterClient(this);
    floatingWindow.reset();
}

WindowRenderTarget& WindowClient::getRenderTarget()
{
    return floatingWindow ? floatingWindow->getRenderTarget() : windowService->getRenderTarget();
}

void WindowClient::setVisible(bool visible)
{
    layout.hide = visible ? 0 : 1;
    updatePlacement(false);
}

Rect WindowClient::dockedRect(const LayoutConfig& layout, int32_t dockWidth, int32_t dockHeight, int32_t separator)
{
    // The cast truncates toward zero, so 1000 * 0.25 gives 250.
    const auto scaled = [](int32_t size, float fraction) { return static_cast<int32_t>(size * fraction); };
    const int32_t left = scaled(dockWidth, layout.left);
    const int32_t top = scaled(dockHeight, layout.top);
    Rect result;
    // With a dock 1000 wide, left 0.2, right 0.5 and separator 4: left is 200, x is 201, and width
    // is max(500 - 4, 200) - 200 = 296. The max keeps the width from going below 0.
    result.x = left + 1;
    result.width = std::max(scaled(dockWidth, layout.right) - separator, left) - left;
    result.y = top;
    result.height = std::max(scaled(dockHeight, layout.bottom) - separator, top) - top;
    return result;
}

void WindowClient::updatePlacement(bool force)
{
    // A hidden panel moves to hiddenRect once and gets procMove. Later calls repeat procMove only
    // when forced, and procPaint never runs while the panel is hidden.
    if (isHidden()) {
        if (rect != hiddenRect) {
            rect = hiddenRect;
            procMove();
        } else if (force) {
            procMove();
        }
        return;
    }
    // A floating panel fills its render target from (0, 0); a docked panel takes its share of the
    // dock area less the separator.
    const Rect placed =
        floatingWindow
            ? Rect{0, 0, floatingWindow->getRenderTarget().getWidth(), floatingWindow->getRenderTarget().getHeight()}
            : dockedRect(layout, windowService->getDockWidth(), windowService->getDockHeight(),
                         Setting::Metric::WindowSeparatorSize);
    // Move and paint follow only a change or a forced call, so repeating the call with an
    // unchanged layout does no work.
    const bool changed = placed != rect;
    rect = placed;
    if (changed || force) {
        procMove();
        procPaint();
    }
}

} // namespace Window
