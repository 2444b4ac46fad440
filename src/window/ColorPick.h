#pragma once

namespace Window {

class MouseCursors;
class MouseHover;
class MousePress;
class WindowMouse;

// The screen colour pick: the object whose next click picks the colour under the pointer, and
// the pick cursor meanwhile. UI thread.
class ColorPick {
public:
    ColorPick(MousePress& press, MouseHover& hover, MouseCursors& cursors)
        : press_(press), hover_(hover), cursors_(cursors)
    {
    }
    ColorPick(const ColorPick&) = delete;
    ColorPick& operator=(const ColorPick&) = delete;

    // The object's next click picks a screen colour (see WindowMouse::startPickColor).
    void startPickColor(WindowMouse* object);
    // Ends a running pick with the colour under the pointer, or with none when the pointer is on
    // the picking object; false when no pick runs.
    bool endPickColor();
    // The picking object gets no colour.
    void cancelPickColor();
    WindowMouse* getPickColorTarget() const { return target_; }
    void forget(WindowMouse* object);

private:
    MousePress& press_;
    MouseHover& hover_;
    MouseCursors& cursors_;
    WindowMouse* target_ = nullptr;
};

} // namespace Window
