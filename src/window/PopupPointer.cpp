#include "window/PopupPointer.h"

#include "system/Singleton.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <windows.h>

namespace Window {

void yieldPointerToPopup()
{
    ToolTips::hide();
    if (auto* mouse = System::Singleton<WindowMouseService>::instance) {
        mouse->leaveHover();
    }
    // Sends the capture change that ends the press.
    if (::GetCapture() != nullptr) {
        ::ReleaseCapture();
    }
}

} // namespace Window
