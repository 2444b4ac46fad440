#pragma once

#include "media/RawAudioBuffer.h"
#include "system/AlignedBuffer.h"

#include <windows.h>

#include <mutex>

namespace Cache {

// The process-wide buffers through which output plug-ins and the file writers receive pictures
// and samples without allocating per call. A user locks the buffer for the whole of one use. The
// first buffer of a kind to be built becomes the process's instance of that kind until it is
// destroyed; the cache service owns them.
class PictureExchangeBuffer {
public:
    PictureExchangeBuffer();
    PictureExchangeBuffer(const PictureExchangeBuffer&) = delete;
    PictureExchangeBuffer& operator=(const PictureExchangeBuffer&) = delete;
    ~PictureExchangeBuffer();

    // The registered instance; throws "picture exchange buffer not created." when there is none.
    static PictureExchangeBuffer& get();

    std::mutex mutex;
    System::AlignedBuffer pixels;
    BITMAPINFOHEADER header{};
};

class SampleExchangeBuffer {
public:
    SampleExchangeBuffer();
    SampleExchangeBuffer(const SampleExchangeBuffer&) = delete;
    SampleExchangeBuffer& operator=(const SampleExchangeBuffer&) = delete;
    ~SampleExchangeBuffer();

    // The registered instance; throws "sample exchange buffer not created." when there is none.
    static SampleExchangeBuffer& get();

    std::mutex mutex;
    Media::RawAudioBuffer audio;
};

} // namespace Cache
