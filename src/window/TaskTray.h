#pragma once

namespace Window {

// The notification-area icon of the main window that carries the balloon of a finished file
// output; removed 5000 ms after it was added, by the next balloon, or at exit. UI thread only.
class TaskTray {
public:
    TaskTray() = delete;

    // False when the shell refused the icon (no notification area); nothing is shown then.
    static bool showBalloon();
    static void removeIcon();
    static bool isShown();
};

} // namespace Window
