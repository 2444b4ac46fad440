#pragma once

#include "system/Seam.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace System {

// Holds the clipboard open for its lifetime, for the owner window set by the window service.
// UI thread only; a worker asks the UI thread through an event command.
class Clipboard {
public:
    // A frame to copy: its size, its DXGI pixel format and the copy of its pixels into bottom-up
    // DIB rows of the given stride (the image buffer's own bitmap copy).
    struct Image {
        uint32_t width = 0;
        uint32_t height = 0;
        int pixelFormat = 0;
        std::function<void(uint8_t* bits, uint32_t stride)> copyBits;
    };

    static constexpr int formatB8G8R8A8 = 87;

    // Throws the OpenClipboard error with the place "System::Clipboard::Clipboard".
    Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    ~Clipboard();

    using WriteFailureHandler = std::function<void(const std::exception&)>;

    // The window that owns what we put on the clipboard (the main window, installed by the window
    // service).
    static Seam<HWND>& ownerWindow();
    // Shows a failed write to the user; start-up installs the exception dialog. The error has
    // been logged already when this runs.
    static Seam<WriteFailureHandler>& writeFailureHandler();

    // False without a log line when no text is offered; other failures are logged, false.
    static bool getText(std::wstring& text);
    // Failures are shown through the write-failure handler, false.
    static bool setText(const wchar_t* text);
    static bool setImage(const Image& image);

    // Bytes per DIB row: width x bytes per pixel, rounded up to a multiple of 4.
    static uint32_t getDibStride(uint32_t width, int pixelFormat);

private:
    static bool setData(UINT format, size_t size, const char* place, const std::function<void(uint8_t* data)>& fill);
};

} // namespace System
