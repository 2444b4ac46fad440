#pragma once

namespace Component {

// Renders the cursor frame once and puts it on the clipboard: format 88 as a 24-bit picture,
// 87 as a 32-bit one with its alpha. Returns at once; the render worker hands the picture to the
// UI thread.
void copyFrameImage(int format);

} // namespace Component
