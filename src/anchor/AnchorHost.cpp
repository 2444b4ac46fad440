/*
 * Key defaults: a negative GetKeyState result means the key is down.
 */
#include "anchor/AnchorHost.h"

#include <windows.h>

namespace Anchor {

bool AnchorHost::isCtrlDown()
{
    return ::GetKeyState(VK_CONTROL) < 0;
}

bool AnchorHost::isShiftDown()
{
    return ::GetKeyState(VK_SHIFT) < 0;
}

} // namespace Anchor
