/*
 * Wraps clipboard access. A Clipboard object keeps the clipboard open for its lifetime, and
 * getText copies Unicode text out. setText and setImage each pass setData a block size and a fill
 * callback. setData opens, empties, allocates and fills a movable global block, then hands it to
 * the clipboard. On any failure it passes the exception to the writeFailureHandler seam and
 * returns false. The owner window and the handler come from UI-thread seams.
 */
#include "system/Clipboard.h"

#include "system/Exception.h"

#include <cstring>
#include <utility>

namespace System {

namespace {

// Global memory that is freed unless it was handed to the clipboard.
class GlobalMemory {
public:
    // GMEM_MOVEABLE because the clipboard takes only movable global memory. A failed allocation
    // leaves a null handle for the caller to check.
    explicit GlobalMemory(size_t size) : handle_(::GlobalAlloc(GMEM_MOVEABLE, size)) {}
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;
    ~GlobalMemory()
    {
        if (handle_) {
            ::GlobalFree(handle_);
        }
    }

    HGLOBAL get() const { return handle_; }
    // After release the destructor frees nothing, so a block the clipboard now owns is not freed
    // again.
    HGLOBAL release() { return std::exchange(handle_, nullptr); }

private:
    HGLOBAL handle_;
};

class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL handle) : handle_(handle), data_(::GlobalLock(handle)) {}
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    ~GlobalLockScope()
    {
        // Unlocks only when the GlobalLock succeeded, keeping the lock count balanced.
        if (data_) {
            ::GlobalUnlock(handle_);
        }
    }

    void* get() const { return data_; }

private:
    HGLOBAL handle_;
    void* data_;
};

} // namespace

Clipboard::Clipboard()
{
    if (!::OpenClipboard(ownerWindow().get())) {
        throw Exception::fromLastError("OpenClipboard", "System::Clipboard::Clipboard");
    }
}

// Closes whenever a Clipboard leaves scope, including during unwinding from a throw in getText or
// setData.
Clipboard::~Clipboard()
{
    ::CloseClipboard();
}

Seam<HWND>& Clipboard::ownerWindow()
{
    // Without a window the clipboard's content belongs to the task.
    static Seam<HWND> seam(SeamThread::Ui, nullptr);
    return seam;
}

Seam<Clipboard::WriteFailureHandler>& Clipboard::writeFailureHandler()
{
    // The failure is in the log before the handler runs; without a window there is nothing more.
    static Seam<WriteFailureHandler> seam(SeamThread::Ui, [](const std::exception&) {});
    return seam;
}

bool Clipboard::getText(std::wstring& text)
{
    // Checked before opening, so when no text is there the call returns false without opening the
    // clipboard.
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        return false;
    }
    try {
        Clipboard clipboard;
        const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
        if (!data) {
            throw Exception::fromLastError("GetClipboardData", "System::Clipboard::getText");
        }
        const GlobalLockScope lock(data);
        if (!lock.get()) {
            throw Exception::fromLastError("GlobalLock", "System::Clipboard::getText");
        }
        // The block may be larger than the text; stop at the terminator or at its end.
        const auto* chars = static_cast<const wchar_t*>(lock.get());
        const size_t capacity = ::GlobalSize(data) / sizeof(wchar_t);
        text.assign(chars, ::wcsnlen(chars, capacity));
        return true;
    } catch (const std::exception&) {
        // A failed open of the clipboard lands here too.
        return false; // logged when it was built
    }
}

bool Clipboard::setText(const wchar_t* text)
{
    // Includes the terminator: "ab" needs (2 + 1) × 2 = 6 bytes, with wchar_t two bytes on
    // Windows.
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    return setData(CF_UNICODETEXT, bytes, "System::Clipboard::setText",
                   [&](uint8_t* data) { std::memcpy(data, text, bytes); });
}

uint32_t Clipboard::getDibStride(uint32_t width, int pixelFormat)
{
    const uint32_t bytesPerPixel = pixelFormat == formatB8G8R8A8 ? 4 : 3;
    // Rows are padded to four bytes: width 5 at 24 bits is 15 bytes, and (15 + 3) & ~3 = 16.
    return (width * bytesPerPixel + 3) & ~3u;
}

bool Clipboard::setImage(const Image& image)
{
    const uint32_t stride = getDibStride(image.width, image.pixelFormat);
    const uint32_t imageSize = stride * image.height;
    // The block holds the header followed directly by the pixel rows, with no colour table between
    // them.
    return setData(CF_DIB, sizeof(BITMAPINFOHEADER) + imageSize, "System::Clipboard::setImage", [&](uint8_t* data) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = static_cast<LONG>(image.width);
        header.biHeight = static_cast<LONG>(image.height); // positive: rows bottom-up
        header.biPlanes = 1;
        header.biBitCount = image.pixelFormat == formatB8G8R8A8 ? 32 : 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = imageSize;
        std::memcpy(data, &header, sizeof(header));
        if (image.copyBits) {
            // copyBits gets the address just past the header and writes the rows there, stride
            // bytes each, bottom row first.
            image.copyBits(data + sizeof(header), stride);
        }
    });
}

bool Clipboard::setData(UINT format, size_t size, const char* place, const std::function<void(uint8_t* data)>& fill)
{
    try {
        Clipboard clipboard;
        // EmptyClipboard needs the clipboard open, which the Clipboard above provides.
        if (!::EmptyClipboard()) {
            throw Exception::fromLastError("EmptyClipboard", place);
        }
        GlobalMemory memory(size);
        if (!memory.get()) {
            throw Exception::fromLastError("GlobalAlloc", place);
        }
        {
            const GlobalLockScope lock(memory.get());
            if (!lock.get()) {
                throw Exception::fromLastError("GlobalLock", place);
            }
            fill(static_cast<uint8_t*>(lock.get()));
        }
        if (!::SetClipboardData(format, memory.get())) {
            throw Exception::fromLastError("SetClipboardData", place);
        }
        memory.release(); // the clipboard owns it now
        return true;
    } catch (const std::exception& error) {
        // By the time this runs, clipboard and memory are destroyed, so the clipboard is closed
        // and any block not handed over is freed.
        writeFailureHandler().get()(error);
        return false;
    }
}

} // namespace System
