#pragma once

#include "system/Seam.h"

#include <memory>

namespace Window {

// What the window framework asks of the document above it, installed as an object at start-up.
// The default has no document: nothing plays, an Alt left click stays a left click, and no edit
// is in progress. UI thread.
class WindowDocument {
public:
    virtual ~WindowDocument() = default;
    // A modal box is about to open: playback stops first.
    virtual void stopPlayback() {}
    // "AltLeftClickToRightClick": an Alt left click counts as a right click.
    virtual bool altClickIsRightClick() { return false; }
    // An edit scope's undo group is open (a box shown from inside an edit).
    virtual bool isEditInProgress() { return false; }

    // Null restores the default.
    static System::Seam<std::unique_ptr<WindowDocument>>& seam();
    static WindowDocument& get();
};

} // namespace Window
