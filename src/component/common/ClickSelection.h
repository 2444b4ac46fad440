#pragma once

#include <memory>

namespace Edit {
class EditService;
class Object;
} // namespace Edit
namespace Window {
class WindowMouse;
}

namespace Component {

// Click selections of the timeline, the layer headers, the object list and the preview: clicks
// add objects to the current scene's selection, which lives while Ctrl is held. The clicking
// control waits in the mouse service for the Ctrl release and then ends the selection. UI thread.

// Makes the control wait for the Ctrl release, unless a control waits for a key already.
void holdSelectionUntilCtrlRelease(Window::WindowMouse& control);
// Adds the object, with its group when asked; a grown selection is held until Ctrl goes up.
void clickSelectObject(Edit::EditService& edit, Window::WindowMouse& control,
                       const std::shared_ptr<Edit::Object>& object, bool withGroup);
// Ends a click selection unless Ctrl or a keyboard focus still holds it: the control then waits
// for that release instead.
void clickClearSelection(Edit::EditService& edit, Window::WindowMouse& control);

} // namespace Component
