/*
 * Captures a window's client area into an offscreen 32-bit DIB by sending WM_PRINTCLIENT with a
 * memory DC, so tests can read pixel colours or save the capture as a PNG. The DC, the bitmap and
 * the pixel memory live exactly as long as the picture.
 */
#pragma once

#include "media/ImageService.h"

#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>

namespace WindowTest {

// Reads the client area as the window paints it, 0x00RRGGBB per pixel.
class ClientPicture {
public:
    ClientPicture(HWND window, int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info{};
        // A negative height makes the DIB top-down, so row y starts at y * width in pixels_.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        dc_ = ::CreateCompatibleDC(nullptr);
        bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
        old_ = ::SelectObject(dc_, bitmap_);
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
        ::GdiFlush();
    }
    // The old object is selected back before the bitmap is deleted, because a bitmap still
    // selected into a DC is not freed.
    ~ClientPicture()
    {
        ::SelectObject(dc_, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
    }

    // Masking drops the unused top byte of each BGRX pixel; callers keep x and y inside the
    // captured size.
    uint32_t at(int x, int y) const { return pixels_[y * width_ + x] & 0xFFFFFF; }

    void savePng(const std::filesystem::path& path) const
    {
        Media::ImageService images;
        // The stride is width * 4 bytes, since 32-bit rows need no padding.
        images.saveToFile(path.wstring(), pixels_, width_, height_, width_ * 4, GUID_WICPixelFormat32bppBGR,
                          GUID_ContainerFormatPng, nullptr, nullptr);
    }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint32_t* pixels_ = nullptr;
};

// Kept after the test, in %TEMP%\sorvel-window-shots.
inline void saveShot(const ClientPicture& shot, const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The folder is created on demand and not removed, so shots survive the run.
    const std::filesystem::path folder = std::filesystem::path(temp) / L"sorvel-window-shots";
    std::filesystem::create_directories(folder);
    shot.savePng(folder / name);
}

} // namespace WindowTest
