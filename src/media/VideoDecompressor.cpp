/*
 * Decodes video frames into a picture buffer through a Video for Windows codec. open either passes
 * stored formats through with no codec, or finds a codec and begins decompression with the first
 * preferred output whose key-frame picture matches the one decoded in the codec's own format. When
 * there is no such reference, any accepted output is taken. Failing that, open falls back to the
 * codec's own 16-bit RGB, widened to 32 bits. begun_ and extendedBegun_ record which begin message
 * succeeded, so decode sends the matching decompress message and endDecompression the matching
 * end.
 */
#include "media/VideoDecompressor.h"

#include "media/ImageLimits.h"
#include "media/VideoOutputCheck.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/StructuredExceptionGuard.h"

#include <cstdlib>
#include <cstring>

namespace Media {

namespace {

constexpr DWORD videoCodecType = mmioFOURCC('v', 'i', 'd', 'c');
constexpr uint32_t yuy2 = mmioFOURCC('Y', 'U', 'Y', '2');
constexpr char openPlace[] = "Media::VideoDecompressor::open";

struct OutputFormat {
    uint32_t compression;
    int bits;
};

// The outputs we take, the first the codec writes.
constexpr OutputFormat preferredOutputs[] = {{yuy2, 16}, {BI_RGB, 32}, {BI_RGB, 24}};

// A format the codec names as its own is a header, a palette at most after it.
constexpr LRESULT largestOwnFormat = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// Source and destination rectangles both take the output's width and absolute height, so no
// scaling is asked. A top-down height of -480 gives 480.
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

// Codec 0 and the listed codes skip the codec: open copies the input's bit count and compression
// into the output.
bool VideoDecompressor::isStored(uint32_t codec)
{
    return codec == 0 || codec == yuy2 || codec == mmioFOURCC('P', 'A', '6', '4') ||
           codec == mmioFOURCC('H', 'F', '6', '4');
}

// Rows are padded to 4 bytes: width 3 at 24 bits is 9 bytes, padded to 12, and height -2 gives 24
// in all.
uint32_t VideoDecompressor::imageSize(int width, int height, int bits)
{
    return uint32_t(std::abs(height)) * ((uint32_t(width) * uint32_t(bits) / 8 + 3) & ~3u);
}

bool VideoDecompressor::open(const std::vector<uint8_t>& format, uint32_t codec, const std::vector<uint8_t>& keyFrame)
{
    close();
    input_ = format;
    const BITMAPINFOHEADER& in = *input();
    output_ = {};
    output_.biSize = sizeof(BITMAPINFOHEADER);
    output_.biWidth = in.biWidth;
    output_.biHeight = in.biHeight;
    output_.biPlanes = 1;
    if (isStored(codec)) {
        output_.biBitCount = in.biBitCount;
        output_.biCompression = codec;
        output_.biSizeImage = imageSize(in.biWidth, in.biHeight, in.biBitCount);
        return true;
    }
    // Tried in order: the stream's codec code, the header's compression, then any installed codec
    // that accepts the input format.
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
    // Decoded before any preferred output is begun. An empty result means no reference, and then
    // the first accepted output is taken unchecked.
    const std::vector<uint8_t> own = decodeOwnFormat(keyFrame);
    for (const OutputFormat& output : preferredOutputs) {
        if (!setOutputFormat(output.compression, output.bits)) {
            continue;
        }
        if (own.empty() || VideoOutputCheck::showSame(decodeKeyFrame(keyFrame), own)) {
            return true;
        }
        System::Log::info(openPlace, "the codec of %08x accepts %08x with %d bits but writes another picture.",
                          unsigned(codec), unsigned(output.compression), output.bits);
        endDecompression();
    }
    // Only its own 16-bit RGB is left (Wine's MS Video 1): widened to RGB32 here.
    if (ownBits_ == 16 && setOutputFormat(BI_RGB, 16)) {
        expands_ = true;
        expanded_ = output_;
        expanded_.biBitCount = 32;
        expanded_.biSizeImage = imageSize(in.biWidth, in.biHeight, 32);
        return true;
    }
    close();
    return false;
}

std::vector<uint8_t> VideoDecompressor::decodeOwnFormat(const std::vector<uint8_t>& keyFrame)
{
    const BITMAPINFOHEADER* in = input();
    // The int64 casts let abs take the most negative int without overflow.
    if (keyFrame.empty() ||
        !isImageSizeAllowed(uint64_t(std::abs(int64_t(in->biWidth))), uint64_t(std::abs(int64_t(in->biHeight))))) {
        return {};
    }
    // Asked with no output buffer, the message returns the size of the codec's own format. That
    // size must hold at least a header and at most a header with a 256-entry palette.
    const LRESULT size = ICSendMessage(codec_, ICM_DECOMPRESS_GET_FORMAT, DWORD_PTR(in), 0);
    if (size < LRESULT(sizeof(BITMAPINFOHEADER)) || size > largestOwnFormat) {
        return {};
    }
    std::vector<uint8_t> named(size_t(size), 0);
    if (ICSendMessage(codec_, ICM_DECOMPRESS_GET_FORMAT, DWORD_PTR(in), DWORD_PTR(named.data())) != ICERR_OK) {
        return {};
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(named.data());
    const int bits = header->biBitCount;
    // Only uncompressed RGB at 16, 24 or 32 bits serves as a reference. setOutputFormat begins
    // decompression in it, and it is ended once the key frame is decoded.
    if (header->biCompression != BI_RGB || (bits != 16 && bits != 24 && bits != 32) || !setOutputFormat(BI_RGB, bits)) {
        return {};
    }
    std::vector<uint8_t> picture = decodeKeyFrame(keyFrame);
    endDecompression();
    ownBits_ = picture.empty() ? 0 : bits;
    return picture;
}

std::vector<uint8_t> VideoDecompressor::decodeKeyFrame(const std::vector<uint8_t>& keyFrame)
{
    // Zeroing keeps an earlier attempt's bytes out of this comparison wherever the codec writes
    // nothing.
    std::fill(picture_.begin(), picture_.end(), uint8_t(0));
    try {
        if (!decode(keyFrame.data(), uint32_t(keyFrame.size()), false)) {
            return {};
        }
    } catch (const System::Exception&) {
        System::Log::info(openPlace, "the codec failed on the first key frame.");
        return {};
    }
    return VideoOutputCheck::bgrPicture(output_, picture_.data(), picture_.size());
}

bool VideoDecompressor::setOutputFormat(uint32_t compression, int bits)
{
    BITMAPINFOHEADER* in = input();
    // output_ keeps the tried format even when the codec refuses it. The plain begin message is
    // tried before the extended one.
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

bool VideoDecompressor::decode(const void* data, uint32_t size, bool delta)
{
    BITMAPINFOHEADER* in = input();
    // Each frame's byte count goes into the input header before the codec is called.
    in->biSizeImage = size;
    std::vector<uint8_t>& written = expands_ ? written_ : picture_;
    written.resize(output_.biSizeImage);
    const DWORD flags = delta ? ICDECOMPRESS_NOTKEYFRAME : 0;
    LRESULT result = ICERR_UNSUPPORTED;
    // With neither flag set, result stays ICERR_UNSUPPORTED and decode returns false.
    if (extendedBegun_) {
        ICDECOMPRESSEX extended = makeExtended(flags, in, data, &output_, written.data());
        result = System::guardedCall("ICSendMessage", "Media::VideoDecompressor::decodeEx", [&] {
            return ICSendMessage(codec_, ICM_DECOMPRESSEX, DWORD_PTR(&extended), sizeof(extended));
        });
    } else if (begun_) {
        ICDECOMPRESS plain{};
        plain.dwFlags = flags;
        plain.lpbiInput = in;
        plain.lpInput = const_cast<void*>(data);
        plain.lpbiOutput = &output_;
        plain.lpOutput = written.data();
        plain.ckid = delta ? mmioFOURCC('0', '0', 'd', 'c') : mmioFOURCC('0', '0', 'd', 'b');
        result = System::guardedCall("ICSendMessage", "Media::VideoDecompressor::decode", [&] {
            return ICSendMessage(codec_, ICM_DECOMPRESS, DWORD_PTR(&plain), sizeof(plain));
        });
    }
    if (expands_) {
        picture_.resize(expanded_.biSizeImage);
        VideoOutputCheck::expandRgb555(written_.data(), picture_.data(), uint32_t(output_.biWidth),
                                       uint32_t(std::abs(output_.biHeight)));
    }
    return result == ICERR_OK;
}

void VideoDecompressor::endDecompression()
{
    // Sends only the end that matches the begin that succeeded, then clears both flags, so a call
    // with nothing begun sends nothing.
    if (begun_) {
        ICSendMessage(codec_, ICM_DECOMPRESS_END, 0, 0);
    }
    if (extendedBegun_) {
        ICSendMessage(codec_, ICM_DECOMPRESSEX_END, 0, 0);
    }
    begun_ = false;
    extendedBegun_ = false;
}

void VideoDecompressor::close()
{
    // Resetting ownBits_ and expands_ means a reopened stream starts without the previous codec's
    // fallback.
    if (codec_ != nullptr) {
        endDecompression();
        ICClose(codec_);
    }
    codec_ = nullptr;
    ownBits_ = 0;
    expands_ = false;
}

} // namespace Media
