#pragma once

#include "media/RawAudioBuffer.h"
#include "system/AlignedBuffer.h"
#include "system/Seam.h"

#include <windows.h>

#include <mutex>

namespace Cache {

// The process-wide buffers through which output plug-ins and the file writers receive pictures
// and samples without allocating per call. A user locks the buffer for the whole of one use. The
// first buffer of a kind to be built is installed as the process's buffer of that kind until it
// is destroyed; the cache service owns them.
class PictureExchangeBuffer {
public:
    PictureExchangeBuffer() = default;
    PictureExchangeBuffer(const PictureExchangeBuffer&) = delete;
    PictureExchangeBuffer& operator=(const PictureExchangeBuffer&) = delete;

    // The first one built while none is installed; the default is none.
    static System::Seam<PictureExchangeBuffer*>& seam();
    // The installed one; throws "picture exchange buffer not created." when there is none.
    static PictureExchangeBuffer& get();

    std::mutex mutex;
    System::AlignedBuffer pixels;
    BITMAPINFOHEADER header{};

private:
    const System::FirstInstall<PictureExchangeBuffer> installed_{seam(), this};
};

class SampleExchangeBuffer {
public:
    SampleExchangeBuffer() = default;
    SampleExchangeBuffer(const SampleExchangeBuffer&) = delete;
    SampleExchangeBuffer& operator=(const SampleExchangeBuffer&) = delete;

    // The first one built while none is installed; the default is none.
    static System::Seam<SampleExchangeBuffer*>& seam();
    // The installed one; throws "sample exchange buffer not created." when there is none.
    static SampleExchangeBuffer& get();

    std::mutex mutex;
    Media::RawAudioBuffer audio;

private:
    const System::FirstInstall<SampleExchangeBuffer> installed_{seam(), this};
};

} // namespace Cache
