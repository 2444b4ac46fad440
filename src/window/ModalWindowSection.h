#pragma once

#include <windows.h>

#include <unordered_map>

namespace Window {

// While it lives, a modal dialog, file dialog or message box is shown: playback is stopped and
// the main window and every floating panel's window are disabled; at its end the windows it
// disabled are enabled again. Sections nest: an inner one finds the windows disabled already and
// leaves them so. UI thread only.
class ModalWindowSection {
public:
    ModalWindowSection();
    ~ModalWindowSection();
    ModalWindowSection(const ModalWindowSection&) = delete;
    ModalWindowSection& operator=(const ModalWindowSection&) = delete;

private:
    // Each window with whether it was enabled when the section began.
    std::unordered_map<HWND, bool> windows_;
};

} // namespace Window
