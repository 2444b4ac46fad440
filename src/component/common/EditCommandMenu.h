#pragma once

namespace Window {
class BaseMenu;
}

// The edit commands' items of the context menus of the timeline, the object list and the preview,
// greyed when they would do nothing. UI thread only.
namespace Component {

// Cut, copy, paste, delete and duplicate of the selected objects.
void addClipboardMenuItems(Window::BaseMenu& menu);
// Group and ungroup.
void addGroupMenuItems(Window::BaseMenu& menu);

} // namespace Component
