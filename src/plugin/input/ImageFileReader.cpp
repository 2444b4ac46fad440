/*
 * Reads uncompressed BMP and TGA files as one-frame video. open parses the headers once and keeps
 * the result in a StoredImageFile subclass matched to the extension. Each readVideo reopens the
 * file, reads the stored pixels into the shared read buffer under its mutex, and hands them to the
 * subclass's convert, which writes them into a new image of the recorded format.
 */
#include "plugin/input/ImageFileReader.h"

#include "media/FileByteSource.h"
#include "media/ImageBuffer.h"
#include "plugin/input/ReadBuffers.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <exception>
#include <mutex>

namespace Plugin {

namespace {

// std::size counts the literal's own terminator, so the wstring built from it ends in the double
// NUL the filter format needs.
constexpr wchar_t imageFilter[] = L"BmpFile (*.bmp)\0*.bmp\0TgaFile (*.tga)\0*.tga\0";

DXGI_FORMAT formatOf(int bitCount)
{
    // Only 32-bit pictures keep alpha; every other depth becomes BGRX.
    return bitCount == 32 ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_B8G8R8X8_UNORM;
}

} // namespace

ImageFileReader::ImageFileReader()
    : InputPlugin(readerName, std::wstring(imageFilter, std::size(imageFilter)), Flags{Flag::video, Flag::image})
{
}

std::shared_ptr<InputFile> ImageFileReader::open(const std::wstring& path, int)
{
    const std::wstring extension = System::FileName::getExtension(path);
    const bool bmp = extension == L"bmp";
    // Only the bmp and tga extensions are read; the extension also picks the parser.
    if (!bmp && extension != L"tga") {
        return nullptr;
    }
    Media::StoredPicture picture;
    try {
        System::File file;
        if (!file.openIfExists(System::FileName::makeExpandedPath(path), System::File::Mode::read)) {
            return nullptr;
        }
        Media::FileByteSource source(file);
        // Parsing throws on read errors, which is caught below. A picture the parser will not take
        // comes back with refusal set instead.
        picture = bmp ? Media::parseBmpFile(source) : Media::parseTgaFile(source);
    } catch (const std::exception&) {
        // A file that cannot be read is refused, not an error; the error has been logged.
        return nullptr;
    }
    if (picture.refusal != nullptr) {
        System::Log::infoW("Plugin::ImageFileReader::open", L"refused [%s]: %s", path.c_str(),
                           System::utf8ToWide(picture.refusal).c_str());
        return nullptr;
    }
    if (bmp) {
        return std::make_shared<InputBmpImageFile>(path, picture);
    }
    return std::make_shared<InputTgaImageFile>(path, picture);
}

ImageFileReader::StoredImageFile::StoredImageFile(std::wstring path, const Media::StoredPicture& picture)
    : path_(std::move(path)), picture_(picture)
{
    // One frame at a rate and scale of 1.
    flags = Flag::video;
    frameNum = 1;
    rate = 1;
    scale = 1;
    format = formatOf(picture.bitCount);
    width = int(picture.width);
    height = int(picture.height);
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::StoredImageFile::readVideo(int)
{
    Cache::VideoReadBuffer& buffer = Cache::VideoReadBuffer::get();
    std::lock_guard lock(buffer.mutex);
    System::File file;
    // The file is reopened for every read, so nothing holds it open between reads.
    file.open(System::FileName::makeExpandedPath(path_), System::File::Mode::read);
    file.seek(picture_.pixelOffset);
    // Sizes the buffer by the parsed row length; the pixels are read in one block from
    // pixelOffset.
    buffer.image.allocate(picture_.width, picture_.height, picture_.rowBytes);
    file.readBlock(buffer.image.pixels.data(), uint32_t(picture_.pictureBytes));
    auto image = Media::ImageBuffer::create(DXGI_FORMAT(format), picture_.width, picture_.height);
    convert(buffer.image.row(0), *image);
    return image;
}

void ImageFileReader::InputBmpImageFile::convert(uint8_t* stored, Media::ImageBuffer& image) const
{
    // The conversion takes bottom-up rows: top-down files are turned over first.
    if (picture_.topDown) {
        // Flips the read buffer in place, which is why convert receives the stored rows as
        // writable.
        Media::flipRows(stored, picture_.rowBytes, picture_.height);
    }
    BITMAPINFOHEADER header{};
    Media::ImageBuffer::getBitmapInfoHeader(header, image.format, picture_.width, picture_.height);
    image.convertFrom(header, stored);
    // 32-bit pictures are passed through makeOpaqueWhenAlphaIsZero after conversion.
    if (picture_.bitCount == 32) {
        Media::makeOpaqueWhenAlphaIsZero(image.row(0), image.pitch, image.width, image.height);
    }
}

void ImageFileReader::InputTgaImageFile::convert(uint8_t* stored, Media::ImageBuffer& image) const
{
    // TGA rows are converted directly from the parsed layout into the image's rows at its pitch.
    Media::convertTgaRows(picture_, stored, image.row(0), image.pitch);
}

} // namespace Plugin
