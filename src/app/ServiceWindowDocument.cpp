/*
 * Answers the window framework's questions by looking up the edit or undo service singleton at
 * each call. With no such service, stopping playback does nothing and both questions answer false.
 */
#include "app/ServiceWindowDocument.h"

#include "edit/EditService.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"

namespace App {

void ServiceWindowDocument::stopPlayback()
{
    if (auto* edit = System::Singleton<Edit::EditService>::find()) {
        edit->getHooks().getPlayback().stopPlayback();
    }
}

bool ServiceWindowDocument::altClickIsRightClick()
{
    const auto* edit = System::Singleton<Edit::EditService>::find();
    return edit && edit->settings.altLeftClickToRightClick != 0;
}

bool ServiceWindowDocument::isEditInProgress()
{
    const auto* undo = System::Singleton<Undo::UndoService>::find();
    return undo && undo->isGroupOpen();
}

} // namespace App
