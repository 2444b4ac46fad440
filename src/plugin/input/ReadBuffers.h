#pragma once

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "system/Seam.h"

#include <mutex>

namespace Cache {

// The process-wide scratch buffers the media readers decode through, so that a read allocates
// nothing per call. A reader locks the buffer for the whole of one read. The first buffer of a
// kind to be built is installed as the process's buffer of that kind until it is destroyed; the
// cache service owns them.
class VideoReadBuffer {
public:
    VideoReadBuffer() = default;
    VideoReadBuffer(const VideoReadBuffer&) = delete;
    VideoReadBuffer& operator=(const VideoReadBuffer&) = delete;

    // The first one built while none is installed; the default is none.
    static System::Seam<VideoReadBuffer*>& seam();
    // The installed one; throws "video read buffer not created." when there is none.
    static VideoReadBuffer& get();

    std::mutex mutex;
    // Raw rows as they come from the file (a DIB: allocate with the DIB stride as pitch).
    Media::ImageBuffer image{DXGI_FORMAT_UNKNOWN};

private:
    const System::FirstInstall<VideoReadBuffer> installed_{seam(), this};
};

class AudioReadBuffer {
public:
    AudioReadBuffer() = default;
    AudioReadBuffer(const AudioReadBuffer&) = delete;
    AudioReadBuffer& operator=(const AudioReadBuffer&) = delete;

    // The first one built while none is installed; the default is none.
    static System::Seam<AudioReadBuffer*>& seam();
    // The installed one; throws "audio read buffer not created." when there is none.
    static AudioReadBuffer& get();

    std::mutex mutex;
    Media::InputAudioData audio;

private:
    const System::FirstInstall<AudioReadBuffer> installed_{seam(), this};
};

} // namespace Cache
