#pragma once

#include "media/ImageService.h"

#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

namespace WindowTest {

// The screen as the user sees it (menus and boxes included), read with GDI; any thread.
class ScreenCapture {
public:
    ScreenCapture()
    {
        width_ = ::GetSystemMetrics(SM_CXSCREEN);
        height_ = ::GetSystemMetrics(SM_CYSCREEN);
        pixels_.resize(static_cast<size_t>(width_) * height_);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB};
        const HDC screen = ::GetDC(nullptr);
        const HDC memory = ::CreateCompatibleDC(screen);
        void* bits = nullptr;
        const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
        ::GdiFlush();
        std::copy_n(static_cast<const uint32_t*>(bits), pixels_.size(), pixels_.data());
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
    }

    // How many colours the rectangle shows: a drawn menu has text, a blank area one colour.
    size_t countColors(const RECT& area) const
    {
        std::set<uint32_t> colors;
        for (LONG y = std::max(0L, area.top); y < std::min<LONG>(height_, area.bottom); ++y) {
            for (LONG x = std::max(0L, area.left); x < std::min<LONG>(width_, area.right); ++x) {
                colors.insert(pixels_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF);
            }
        }
        return colors.size();
    }

    // Kept in the temp folder, past the test's own files, for a person to look at.
    void savePng(const std::wstring& name) const
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::filesystem::path folder = std::filesystem::path(temp) / L"sorvel-screenshots";
        std::filesystem::create_directories(folder);
        Media::ImageService images;
        images.saveToFile((folder / name).wstring(), pixels_.data(), width_, height_, width_ * 4,
                          GUID_WICPixelFormat32bppBGR, GUID_ContainerFormatPng, nullptr, nullptr);
    }

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

} // namespace WindowTest
