/*
 * Maps Cursor values to rows of a static table and applies them to the pointer and the main
 * window's class. setCursor and setDefaultCursor only pick rows. updateWindowCursor loads a row's
 * handle on first use and keeps it in the row. It skips all work when the wanted row is the one
 * applied last.
 */
#include "window/MouseCursors.h"

#include "system/Exception.h"
#include "system/Log.h"
#include "window/ProgramCursors.h"

#include <array>

namespace Window {

namespace {

using Entry = MouseCursors::Entry;

// Indexed by Cursor; rows 10 to 12 are the program's own cursors.
std::array<Entry, 15> cursorTable{{
    {nullptr, true},
    {IDC_ARROW, true},
    {IDC_SIZEWE, true},
    {IDC_SIZENS, true},
    {IDC_SIZEALL, true},
    {IDC_HAND, true},
    {IDC_IBEAM, true},
    {IDC_NO, true},
    {IDC_WAIT, true},
    {IDC_APPSTARTING, true},
    {nullptr, false, nullptr, &makeSlideHorizontalCursor},
    {nullptr, false, nullptr, &makeSlideVerticalCursor},
    {nullptr, false, nullptr, &makePickColorCursor},
    {MAKEINTRESOURCEW(32652), true, IDC_SIZENS},
    {MAKEINTRESOURCEW(32653), true, IDC_SIZEWE},
}};

Entry* tableEntry(Cursor cursor)
{
    // The enum's values are the table's row indices.
    return &cursorTable[static_cast<size_t>(cursor)];
}

} // namespace

void MouseCursors::attachWindow(HWND mainWindow)
{
    mainWindow_ = mainWindow;
    defaultCursor_ = tableEntry(Cursor::Arrow);
    cursor_ = defaultCursor_;
}

void MouseCursors::setDefaultCursor(Cursor cursor)
{
    defaultCursor_ = tableEntry(cursor);
}

void MouseCursors::setCursor(Cursor cursor)
{
    cursor_ = tableEntry(cursor);
}

bool MouseCursors::isHidden() const
{
    return cursor_ == tableEntry(Cursor::Hidden);
}

void MouseCursors::updateWindowCursor()
{
    // Before attachWindow no cursor is wanted, so nothing is applied.
    if (!cursor_ || cursor_ == appliedCursor_) {
        return;
    }
    appliedCursor_ = cursor_;
    Entry& entry = *cursor_;
    // The Hidden row has neither name nor maker, so its handle stays null and SetCursor(nullptr)
    // removes the pointer.
    if (!entry.handle && entry.make) {
        entry.handle = entry.make();
    }
    if (!entry.handle && entry.name) {
        // A null module loads the system's cursors; the program's own named cursors come from its
        // module.
        const HINSTANCE module = entry.system ? nullptr : ::GetModuleHandleW(nullptr);
        entry.handle = ::LoadCursorW(module, entry.name);
        if (!entry.handle && entry.fallback) {
            entry.handle = ::LoadCursorW(nullptr, entry.fallback);
        }
        // A cursor the system lacks must not end a drag with an exception: the arrow stands in.
        if (!entry.handle) {
            const System::Exception error =
                System::Exception::fromLastError("LoadCursor", "Window::MouseCursors::updateWindowCursor");
            System::Log::warn("Window::MouseCursors::updateWindowCursor", "%s", error.what());
            entry.handle = ::LoadCursorW(nullptr, IDC_ARROW);
        }
    }
    ::SetCursor(entry.handle);
    // Default WM_SETCURSOR handling restores the class cursor, so setting it keeps the cursor as
    // the pointer moves.
    if (mainWindow_) {
        ::SetClassLongPtrW(mainWindow_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(entry.handle));
    }
}

} // namespace Window
