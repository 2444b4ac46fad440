#pragma once

namespace Edit {
class EditService;
}

namespace App {

// Gives the media inputs' item events the edit service: messages, undo records, scene names and
// the edit scope of the focused object.
void installMediaInputHooks(Edit::EditService& edit);
void removeMediaInputHooks();

// The edit menu's cache reset: every media cache and open file dropped, and the media-change
// count raised so that every media input reads its file's information again.
void clearMediaCaches();

} // namespace App
