#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace Window {

// The one popup list of the program: the drop-down of selection items and completion lists. An
// opener fills it between initialize and show, one action per entry; choosing an entry by mouse
// or keys runs its action. The list closes when it loses the focus. UI thread only.
class ListBox {
public:
    using Action = std::function<void()>;

    ListBox() = delete;

    // Creates the list on first use; hides and empties it, no entry to select.
    static void initialize();
    // Returns the entry's index; a selected entry is the one selected when the list opens.
    static int addEntry(const std::wstring& text, Action action, bool selected);
    // x, y in the owner window's client coordinates; the list opens below the point moved down by
    // offsetY, or above the point when it would leave the screen. ownerTag identifies the opener.
    static void show(HWND owner, int x, int y, int width, int offsetY, const void* ownerTag);
    static void hide();
    // Runs the action of the selected entry.
    static void choose();
    // Moves the selection by count entries (clamped) and runs the newly selected entry's action.
    static void moveSelection(int count);

    static bool isShown();
    static bool isOwnedBy(const void* ownerTag);
    // The list window, null before the first initialize.
    static HWND getWindow();
};

} // namespace Window
