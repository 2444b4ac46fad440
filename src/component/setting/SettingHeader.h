#pragma once

#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <string>

namespace Edit {
class Object;
}

namespace Control {

// The section gauge of the setting window's header: the shown object's frames as a bar with its
// middle points, the shown section, the cursor and the cursor and object times. Clicking or
// dragging moves the scene's cursor; a click near a point jumps to it. UI thread only.
class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procLeftButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procHover() override;
    void procPaint() override;
    void procMove() override;

    void setObject(const Edit::Object* shown);
    // The x of a frame relative to the bar's left end, or -1 when the frame lies outside.
    int frameToX(int frame) const;
    // The frame offset from the start for a mouse x in gauge coordinates.
    int frameAt(int x) const;
    // The point within 8 pixels of x, or -1.
    int hitTestPoint(int x) const;
    // The frame of point k (point count + 1 is the frame after the end).
    int pointFrame(int k) const;
    void updateMetrics();
    // The section menu at the mouse; the window menu without an object.
    void showSectionMenu();

    const Edit::Object* object = nullptr;
    int frameCount = 0;
    int startFrame = 0;
    int cursorFrame = 0;
    int barWidth = 0;
    int barBottom = 0;
    int hoveredPoint = -1;
    int hoveredSection = -1;
    int barTop = 8;
    int leftMargin = 12;
    int textOffset = 12;

private:
    void setCursorFromX(int x);
    void drawPoint(int x, Brush brush);
    void drawMarker(int k, Brush brush);

    int pressX_ = 0;
};

} // namespace Control

namespace Component {

// The header row of the setting window: the section gauge and the add-filter button. The wheel
// over it moves the cursor frame and a right click opens the section menu.
class SettingHeader : public Window::WindowControlRenderTarget {
public:
    SettingHeader(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height);

    void procMouseWheel(int x, int y, int delta) override;
    void procContextMenu(int x, int y) override;
    void procPaint() override;
    void procMove() override { children.updateLayout(); }

    // Takes the window's object into the gauge and repaints it; the button works while there is one.
    void updateObject(const Edit::Object* object);
    // The popup of the filters that fit the shown object.
    void showAddFilterMenu();

    Window::WindowControlContainer children{*this};
    Control::SettingHeaderGaugeControl gauge;
    Control::LayoutControl buttonArea;
    Control::IconButtonControl addFilterButton;
};

} // namespace Component
