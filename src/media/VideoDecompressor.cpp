#include "media/VideoDecompressor.h"

#include "system/StructuredExceptionGuard.h"

#include <cstdlib>
#include <cstring>

namespace Media {

namespace {

constexpr DWORD videoCodecType = mmioFOURCC('v', 'i', 'd', 'c');
constexpr uint32_t yuy2 = mmioFOURCC('Y', 'U', 'Y', '2');

ICDECOMPRESSEX makeExtended(DWORD flags, BITMAPINFOHEADER* input, const void* data, BITMAPINFOHEADER* output,
                            void* picture)
{
    ICDECOMPRESSEX extended{};
    extended.dwFlags = flags;
    extended.lpbiSrc = input;
    extended.lpSrc = const_cast<void*>(data);
    extended.lpbiDst = output;
    extended.lpDst = picture;
    extended.dxDst = extended.dxSrc = output->biWidth;
    extended.dyDst = extended.dySrc = std::abs(output->biHeight);
    return extended;
}

} // namespace

uint32_t VideoDecompressor::imageSize(int width, int height, int bits)
{
    return uint32_t(std::abs(height)) * ((uint32_t(width) * uint32_t(bits) / 8 + 3) & ~3u);
}

bool VideoDecompressor::open(const std::vector<uint8_t>& format, uint32_t codec)
{
    close();
    input_ = format;
    const BITMAPINFOHEADER& in = *input();
    output_ = {};
    output_.biSize = sizeof(BITMAPINFOHEADER);
    output_.biWidth = in.biWidth;
    output_.biHeight = in.biHeight;
    output_.biPlanes = 1;
    if (codec == 0 || codec == yuy2 || codec == mmioFOURCC('P', 'A', '6', '4') ||
        codec == mmioFOURCC('H', 'F', '6', '4')) {
        output_.biBitCount = in.biBitCount;
        output_.biCompression = codec;
        output_.biSizeImage = imageSize(in.biWidth, in.biHeight, in.biBitCount);
        return true;
    }
    codec_ = ICOpen(videoCodecType, codec, ICMODE_DECOMPRESS);
    if (codec_ == nullptr) {
        codec_ = ICOpen(videoCodecType, in.biCompression, ICMODE_DECOMPRESS);
    }
    if (codec_ == nullptr) {
        codec_ = ICLocate(videoCodecType, 0, input(), nullptr, ICMODE_DECOMPRESS);
    }
    if (codec_ == nullptr) {
        return false;
    }
    if (setOutputFormat(yuy2, 16) || setOutputFormat(BI_RGB, 32) || setOutputFormat(BI_RGB, 24)) {
        return true;
    }
    close();
    return false;
}

bool VideoDecompressor::setOutputFormat(uint32_t compression, int bits)
{
    BITMAPINFOHEADER* in = input();
    output_.biBitCount = WORD(bits);
    output_.biCompression = compression;
    output_.biSizeImage = imageSize(in->biWidth, in->biHeight, bits);
    if (ICSendMessage(codec_, ICM_DECOMPRESS_QUERY, DWORD_PTR(in), DWORD_PTR(&output_)) != ICERR_OK) {
        return false;
    }
    if (ICSendMessage(codec_, ICM_DECOMPRESS_BEGIN, DWORD_PTR(in), DWORD_PTR(&output_)) == ICERR_OK) {
        begun_ = true;
        return true;
    }
    ICDECOMPRESSEX extended = makeExtended(0, in, nullptr, &output_, nullptr);
    if (ICSendMessage(codec_, ICM_DECOMPRESSEX_BEGIN, DWORD_PTR(&extended), sizeof(extended)) == ICERR_OK) {
        extendedBegun_ = true;
        return true;
    }
    return false;
}

void VideoDecompressor::decode(const void* data, uint32_t size, bool delta)
{
    BITMAPINFOHEADER* in = input();
    in->biSizeImage = size;
    picture_.resize(output_.biSizeImage);
    const DWORD flags = delta ? ICDECOMPRESS_NOTKEYFRAME : 0;
    if (extendedBegun_) {
        ICDECOMPRESSEX extended = makeExtended(flags, in, data, &output_, picture_.data());
        System::guardedCall("ICSendMessage", "Media::VideoDecompressor::decodeEx", [&] {
            return ICSendMessage(codec_, ICM_DECOMPRESSEX, DWORD_PTR(&extended), sizeof(extended));
        });
    } else if (begun_) {
        ICDECOMPRESS plain{};
        plain.dwFlags = flags;
        plain.lpbiInput = in;
        plain.lpInput = const_cast<void*>(data);
        plain.lpbiOutput = &output_;
        plain.lpOutput = picture_.data();
        plain.ckid = delta ? mmioFOURCC('0', '0', 'd', 'c') : mmioFOURCC('0', '0', 'd', 'b');
        System::guardedCall("ICSendMessage", "Media::VideoDecompressor::decode",
                            [&] { return ICSendMessage(codec_, ICM_DECOMPRESS, DWORD_PTR(&plain), sizeof(plain)); });
    }
}

void VideoDecompressor::close()
{
    if (codec_ != nullptr) {
        if (begun_) {
            ICSendMessage(codec_, ICM_DECOMPRESS_END, 0, 0);
        }
        if (extendedBegun_) {
            ICSendMessage(codec_, ICM_DECOMPRESSEX_END, 0, 0);
        }
        ICClose(codec_);
    }
    codec_ = nullptr;
    begun_ = false;
    extendedBegun_ = false;
}

} // namespace Media
