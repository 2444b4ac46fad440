#pragma once

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"

#include <mutex>

namespace Cache {

// The process-wide scratch buffers the media readers decode through, so that a read allocates
// nothing per call. A reader locks the buffer for the whole of one read. The first buffer of a
// kind to be built becomes the process's instance of that kind until it is destroyed; the cache
// service owns them.
class VideoReadBuffer {
public:
    VideoReadBuffer();
    VideoReadBuffer(const VideoReadBuffer&) = delete;
    VideoReadBuffer& operator=(const VideoReadBuffer&) = delete;
    ~VideoReadBuffer();

    // The registered instance; throws "video read buffer not created." when there is none.
    static VideoReadBuffer& get();

    std::mutex mutex;
    // Raw rows as they come from the file (a DIB: allocate with the DIB stride as pitch).
    Media::ImageBuffer image{DXGI_FORMAT_UNKNOWN};
};

class AudioReadBuffer {
public:
    AudioReadBuffer();
    AudioReadBuffer(const AudioReadBuffer&) = delete;
    AudioReadBuffer& operator=(const AudioReadBuffer&) = delete;
    ~AudioReadBuffer();

    // The registered instance; throws "audio read buffer not created." when there is none.
    static AudioReadBuffer& get();

    std::mutex mutex;
    Media::InputAudioData audio;
};

} // namespace Cache
