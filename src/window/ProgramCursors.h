#pragma once

#include <windows.h>

namespace Window {

// The program's own 32 x 32 monochrome cursors, hot spot at (16, 9), drawn at run time: black
// shapes with a white outline. The caller keeps the handle for the rest of the process.
// Two triangles pointing left and right around a double bar: sliders dragged sideways.
HCURSOR makeSlideHorizontalCursor();
// Two triangles pointing up and down around a bar: buttons dragged up and down.
HCURSOR makeSlideVerticalCursor();
// A small cross with an open centre: picking a colour from the screen.
HCURSOR makePickColorCursor();

} // namespace Window
