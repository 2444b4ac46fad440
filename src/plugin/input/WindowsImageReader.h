#pragma once

#include "plugin/input/InputPlugin.h"

#include <memory>
#include <string>

namespace Plugin {

// The built-in reader of the pictures the Windows Imaging Component decodes (PNG, JPEG, BMP, GIF
// by default), as one-frame video of straight-alpha R, G, B, A pixels.
class WindowsImageReader : public InputPlugin {
public:
    static constexpr wchar_t readerName[] = L"WIC image file reader";

    WindowsImageReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int track) override;

    // Every read decodes the file's first frame again.
    class WindowsImageFile : public InputFile {
    public:
        WindowsImageFile(std::wstring path, int format, uint32_t width, uint32_t height);
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;

    private:
        std::wstring path_;
    };
};

} // namespace Plugin
