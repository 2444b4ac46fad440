#pragma once

#include "media/BitmapFileParse.h"
#include "plugin/input/InputPlugin.h"

#include <memory>
#include <string>

namespace Plugin {

// The built-in reader of uncompressed BMP and TGA pictures, read by hand as one-frame video. A
// variant it does not take (a newer BMP header, compression) is left to the WIC reader.
class ImageFileReader : public InputPlugin {
public:
    static constexpr wchar_t readerName[] = L"Uncompressed Image File Reader";

    ImageFileReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int track) override;

    // One opened picture; every read opens the file again and decodes it into a new image.
    class StoredImageFile : public InputFile {
    public:
        StoredImageFile(std::wstring path, const Media::StoredPicture& picture);
        std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;

    protected:
        // Stored rows (the read buffer, which it may reorder) into the new image.
        virtual void convert(uint8_t* stored, Media::ImageBuffer& image) const = 0;

        std::wstring path_;
        Media::StoredPicture picture_;
    };

    // Bottom-up rows (top-down when the height is negative), padded to 4 bytes.
    class InputBmpImageFile : public StoredImageFile {
    public:
        using StoredImageFile::StoredImageFile;

    protected:
        void convert(uint8_t* stored, Media::ImageBuffer& image) const override;
    };

    class InputTgaImageFile : public StoredImageFile {
    public:
        using StoredImageFile::StoredImageFile;

    protected:
        void convert(uint8_t* stored, Media::ImageBuffer& image) const override;
    };
};

} // namespace Plugin
