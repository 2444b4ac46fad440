#pragma once

namespace Edit {
class EditService;
}

namespace App {

// Gives the media inputs' item events the edit service: messages, undo records, scene names and
// the edit scope of the focused object.
void installMediaInputHooks(Edit::EditService& edit);
void removeMediaInputHooks();

} // namespace App
