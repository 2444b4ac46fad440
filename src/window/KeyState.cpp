/*
 * A key is down when GetKeyState's high bit makes the value negative.
 */
#include "window/KeyState.h"

#include <windows.h>

namespace Window {

bool isKeyDown(int key)
{
    return ::GetKeyState(key) < 0;
}

} // namespace Window
