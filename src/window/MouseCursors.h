#pragma once

#include <windows.h>

namespace Window {

enum class Cursor {
    Hidden = 0,
    Arrow = 1,
    SizeWE = 2,
    SizeNS = 3,
    SizeAll = 4,
    Hand = 5,
    IBeam = 6,
    No = 7,
    Wait = 8,
    AppStarting = 9,
    SlideWE = 10,
    SlideNS = 11,
    PickColor = 12,
    SwapNS = 13,
    SwapWE = 14,
};

// The mouse cursor of the framework windows: the one every routed event starts from, the one it
// wants, and the one applied to the pointer and the main window's class (shared by all framework
// windows). Cursors load on first use and are kept. UI thread.
class MouseCursors {
public:
    // A cursor of the cursor table.
    struct Entry {
        const wchar_t* name;
        bool system;
        // Used when the system has no cursor of that name (some scroll cursors are missing on
        // some systems); null means the load failure throws.
        const wchar_t* fallback = nullptr;
        // The program's own cursors are drawn here rather than loaded.
        HCURSOR (*make)() = nullptr;
        HCURSOR handle = nullptr;
    };

    // The main window, whose class carries the cursor.
    void attachWindow(HWND mainWindow);
    // The cursor every routed event starts from (the wait cursor while the footer shows a
    // progress text).
    void setDefaultCursor(Cursor cursor);
    // The wanted cursor; applied at the end of the routed event.
    void setCursor(Cursor cursor);
    // The wanted cursor becomes the default one.
    void resetCursor() { cursor_ = defaultCursor_; }
    bool isHidden() const;
    void updateWindowCursor();

private:
    HWND mainWindow_ = nullptr;
    Entry* defaultCursor_ = nullptr;
    Entry* cursor_ = nullptr;
    Entry* appliedCursor_ = nullptr;
};

} // namespace Window
