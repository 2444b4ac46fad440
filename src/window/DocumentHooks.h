#pragma once

#include <functional>

namespace Window {

// What the window framework asks of the document above it; start-up installs these (a missing
// one does nothing and answers false). UI thread.
struct DocumentHooks {
    // A modal box is about to open: playback stops first.
    std::function<void()> stopPlayback;
    // "AltLeftClickToRightClick": an Alt left click counts as a right click.
    std::function<bool()> altClickIsRightClick;
    // An edit scope's undo group is open (a box shown from inside an edit).
    std::function<bool()> isEditInProgress;
};

void setDocumentHooks(DocumentHooks hooks);
const DocumentHooks& getDocumentHooks();

} // namespace Window
