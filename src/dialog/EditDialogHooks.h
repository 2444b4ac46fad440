#pragma once

namespace Edit {
class EditService;
}

namespace Dialog {

// Gives the edit commands their dialogs: scene, frame length, name, number and alias. Start-up
// installs them once the edit service exists; the frame-length dialog converts through the
// frame rate of the service's current scene. UI thread only.
void installEditDialogs(Edit::EditService& edit);

} // namespace Dialog
