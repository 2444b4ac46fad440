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
    // False when no installed codec decodes it to YUY2, RGB32 or RGB24.
    bool open(const std::vector<uint8_t>& format, uint32_t codec);
    void close();
    bool hasCodec() const { return codec_ != nullptr; }

    // The codec's picture of the frame in the output buffer; an empty frame repeats the last.
    void decode(const void* data, uint32_t size, bool delta);

    const BITMAPINFOHEADER& getOutputHeader() const { return output_; }
    const uint8_t* getOutput() const { return picture_.data(); }
    // The size the stored rows of a frame take without a codec.
    static uint32_t imageSize(int width, int height, int bits);

private:
    BITMAPINFOHEADER* input() { return reinterpret_cast<BITMAPINFOHEADER*>(input_.data()); }
    bool setOutputFormat(uint32_t compression, int bits);

    std::vector<uint8_t> input_;
    BITMAPINFOHEADER output_{};
    std::vector<uint8_t> picture_;
    HIC codec_ = nullptr;
    bool begun_ = false;
    bool extendedBegun_ = false;
};

} // namespace Media
