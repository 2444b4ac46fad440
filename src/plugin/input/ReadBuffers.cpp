/*
 * Provides the lookup for the process's single video and audio read buffers. Each seam starts as
 * null on the worker-thread side; a buffer installs itself there while it lives. get() returns the
 * installed buffer and throws when none has been built, so readers must only run while the cache
 * service holds both buffers.
 */
#include "plugin/input/ReadBuffers.h"

#include "system/Exception.h"

namespace Cache {

System::Seam<VideoReadBuffer*>& VideoReadBuffer::seam()
{
    static System::Seam<VideoReadBuffer*> seam(System::SeamThread::Workers, nullptr);
    return seam;
}

VideoReadBuffer& VideoReadBuffer::get()
{
    VideoReadBuffer* buffer = seam().get();
    // Null means no buffer is installed; a read attempted then fails with an exception rather than
    // dereferencing null.
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::VideoReadBuffer::get", "video read buffer not created.");
    }
    return *buffer;
}

System::Seam<AudioReadBuffer*>& AudioReadBuffer::seam()
{
    static System::Seam<AudioReadBuffer*> seam(System::SeamThread::Workers, nullptr);
    return seam;
}

AudioReadBuffer& AudioReadBuffer::get()
{
    AudioReadBuffer* buffer = seam().get();
    // This is the same guard as for video: with no audio buffer installed, the read throws.
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::AudioReadBuffer::get", "audio read buffer not created.");
    }
    return *buffer;
}

} // namespace Cache
