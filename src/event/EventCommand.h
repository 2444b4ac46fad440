#pragma once

#include "system/Seam.h"

#include <windows.h>

#include <memory>
#include <string>

// Cross-thread notices: any thread queues an event command on the command window (the main
// window); its window procedure hands WM_USER to Event::EventService::processEventCommandMessage.
namespace Event {

// The wParam of WM_USER; the comment names the lParam.
enum class EventCommandType : WPARAM {
    FrameRendered = 0,   // frame number
    AudioLevels = 1,     // position
    CacheItemLoaded = 2, // 0
    Rethrow = 3,         // heap std::exception
    ExceptionDialog = 4, // heap std::exception
    ErrorText = 5,       // heap std::wstring
    Relayout = 6,        // 0
    ClipboardImage = 7,  // heap std::shared_ptr<void> holding a System::Clipboard::Image
    OutputFinished = 8,  // 0
};

constexpr UINT eventCommandMessage = WM_USER;

// Installed by the owner of the main window once it exists and reset to the default (none) before
// it goes; any thread posts to it.
System::Seam<HWND>& commandWindow();

// Each returns false when the command could not be queued (no command window, or the post
// failed); the loss is logged and a heap payload freed here. Once queued, a heap payload
// belongs to the UI thread.
bool postEventCommand(EventCommandType type, LPARAM value = 0);
// For Rethrow and ExceptionDialog: the UI thread receives a standard exception with this text.
bool postException(EventCommandType type, const char* text);
bool postErrorText(std::wstring text);
// The image stays alive until the UI thread has put it on the clipboard; the sender never
// waits for the UI thread, which may itself be waiting for the sender's worker.
bool postClipboardImage(std::shared_ptr<void> image);

} // namespace Event
