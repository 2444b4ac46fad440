#pragma once

#include "system/Singleton.h"
#include "undo/UndoService.h"

namespace Undo {

// A base for the windows and controls that push undo items of their own (timeline, setting
// windows, preview): they reach the undo service through it. No virtual functions; UI thread.
class UndoInstance {
protected:
    // The undo service is created before every window that pushes.
    UndoInstance() : undoService(System::Singleton<UndoService>::find()) {}

    UndoService* undoService;
};

} // namespace Undo
