#pragma once

#include "dialog/DialogTemplate.h"

namespace Render {
struct PlayerConfig;
}

namespace Dialog {

// The sizes of the media caches, the number of files kept open and the player's look-ahead.
// Confirming stores them and applies them at once: each cache evicts down to its new size and
// the open-file cache closes its least recently used files; the player reads its look-ahead at
// the next start of playback. UI thread only.
class CacheSizeDialog : public DialogTemplate {
public:
    CacheSizeDialog(const wchar_t* title, Render::PlayerConfig& player) : DialogTemplate(title), player_(player) {}
    // False (showing nothing) without the cache, input and setting services.
    bool show();

private:
    Render::PlayerConfig& player_;
};

} // namespace Dialog
