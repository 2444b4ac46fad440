#include "window/PopupPointer.h"

#include "system/Singleton.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <windows.h>

namespace Window {

void yieldPointerToPopup()
{
    readDisplayEvents();
    ToolTips::hide();
    if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
        mouse->getHover().leaveHover();
    }
    // Sends the capture change that ends the press.
    if (::GetCapture() != nullptr) {
        ::ReleaseCapture();
    }
}

void readDisplayEvents()
{
    // No handle and no time: returns at once, having read what the display sent. Posted and
    // input messages stay queued for the loop that comes.
    ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

} // namespace Window
