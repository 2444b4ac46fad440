#pragma once

#include <windows.h>

#include <vfw.h>

#include <cstdint>
#include <vector>

namespace Media {

// One video stream's Video for Windows decompressor, or none for the stored formats that need no
// codec. Used under the process-wide video read buffer's lock, so by one thread at a time.
class VideoDecompressor {
public:
    VideoDecompressor() = default;
    VideoDecompressor(const VideoDecompressor&) = delete;
    VideoDecompressor& operator=(const VideoDecompressor&) = delete;
    ~VideoDecompressor() { close(); }

    // format: the stream's whole "strf" (a BITMAPINFOHEADER and what follows, a palette say).
    // keyFrame: the stream's first key frame, empty when it has none; each output the codec
    // accepts is taken only when its picture of that frame is the one the codec's own format
    // gives. False when no installed codec decodes the stream to YUY2, RGB32 or RGB24, or to its
    // own 16-bit RGB, which is then delivered as RGB32.
    bool open(const std::vector<uint8_t>& format, uint32_t codec, const std::vector<uint8_t>& keyFrame = {});
    void close();
    bool hasCodec() const { return codec_ != nullptr; }

    // The codec's picture of the frame in the output buffer; an empty frame repeats the last.
    // False when the codec reports an error.
    bool decode(const void* data, uint32_t size, bool delta);

    const BITMAPINFOHEADER& getOutputHeader() const { return expands_ ? expanded_ : output_; }
    const uint8_t* getOutput() const { return picture_.data(); }
    // Whether frames of the codec code are stored as they are delivered, with no codec.
    static bool isStored(uint32_t codec);
    // The size the stored rows of a frame take without a codec.
    static uint32_t imageSize(int width, int height, int bits);

private:
    BITMAPINFOHEADER* input() { return reinterpret_cast<BITMAPINFOHEADER*>(input_.data()); }
    bool setOutputFormat(uint32_t compression, int bits);
    void endDecompression();
    // The codec's picture of the key frame in the output begun, as B, G, R; empty when it fails.
    std::vector<uint8_t> decodeKeyFrame(const std::vector<uint8_t>& keyFrame);
    // The key frame in the codec's own RGB format, the one it names, which ownBits_ then holds;
    // empty when there is none to check against.
    std::vector<uint8_t> decodeOwnFormat(const std::vector<uint8_t>& keyFrame);

    std::vector<uint8_t> input_;
    // What the codec writes, and what is delivered when that is 16-bit RGB.
    BITMAPINFOHEADER output_{};
    BITMAPINFOHEADER expanded_{};
    std::vector<uint8_t> written_;
    std::vector<uint8_t> picture_;
    HIC codec_ = nullptr;
    int ownBits_ = 0;
    bool begun_ = false;
    bool extendedBegun_ = false;
    bool expands_ = false;
};

} // namespace Media
