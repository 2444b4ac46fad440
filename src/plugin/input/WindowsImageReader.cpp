/*
 * Reads still pictures through the image service and presents each one as a one-frame video. open
 * asks the service whether it can decode the expanded path and, if so, records the format and
 * size. The file object keeps the unexpanded path and decodes the picture again on every
 * readVideo. Because it reports one frame and no audio, the input service does not keep it in its
 * open-file cache.
 */
#include "plugin/input/WindowsImageReader.h"

#include "media/ImageService.h"
#include "system/FileName.h"

#include <exception>

namespace Plugin {

namespace {

constexpr wchar_t wicFilter[] =
    L"PngFile (*.png)\0*.png\0JpegFile (*.jpg)\0*.jpg\0BmpFile (*.bmp)\0*.bmp\0GifFile (*.gif)\0*.gif\0";

} // namespace

WindowsImageReader::WindowsImageReader()
    : InputPlugin(readerName, std::wstring(wicFilter, std::size(wicFilter)), Flags{Flag::video, Flag::image})
{
}

std::shared_ptr<InputFile> WindowsImageReader::open(const std::wstring& path, int)
{
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    try {
        // The path is expanded here and again at each read, so the file stores the path exactly as
        // it was given.
        if (!Media::ImageService::get().canLoadFile(System::FileName::makeExpandedPath(path), &format, &width,
                                                    &height)) {
            // A null return lets the input service try the next reader for the extension.
            return nullptr;
        }
    } catch (const std::exception&) {
        // No decoder takes the file: a refusal (the error has been logged).
        return nullptr;
    }
    return std::make_shared<WindowsImageFile>(path, int(format), width, height);
}

WindowsImageReader::WindowsImageFile::WindowsImageFile(std::wstring path, int format, uint32_t width, uint32_t height)
    : path_(std::move(path))
{
    // Only the video flag is set, although the reader itself also claims the image type.
    flags = Flag::video;
    frameNum = 1;
    rate = 1;
    scale = 1;
    this->format = format;
    this->width = int(width);
    this->height = int(height);
}

std::shared_ptr<Media::ImageBuffer> WindowsImageReader::WindowsImageFile::readVideo(int)
{
    // The frame number is ignored; every frame is the same single picture.
    return Media::ImageService::get().loadFromFile(System::FileName::makeExpandedPath(path_));
}

} // namespace Plugin
