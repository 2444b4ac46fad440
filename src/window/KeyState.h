#pragma once

namespace Window {

// Whether the key is down now, as the UI thread's input state has it.
bool isKeyDown(int key);

} // namespace Window
