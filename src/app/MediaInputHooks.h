#pragma once

namespace Edit {
class EditService;
}

namespace App {

// Gives the media inputs' item events the edit service: messages, undo records, scene names and
// the edit scope of the focused object; and gives the edit service the input service's media
// information, from which a dropped file's scene takes its size and rates.
void installMediaInputHooks(Edit::EditService& edit);
void removeMediaInputHooks();

} // namespace App
