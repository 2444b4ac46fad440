#include "plugin/input/ReadBuffers.h"

#include "cache/InstanceRegistry.h"
#include "system/Exception.h"

#include <atomic>

namespace Cache {

namespace {

std::atomic<VideoReadBuffer*> videoInstance{nullptr};
std::atomic<AudioReadBuffer*> audioInstance{nullptr};

} // namespace

VideoReadBuffer::VideoReadBuffer()
{
    registerInstance(videoInstance, this);
}

VideoReadBuffer::~VideoReadBuffer()
{
    unregisterInstance(videoInstance, this);
}

VideoReadBuffer& VideoReadBuffer::get()
{
    VideoReadBuffer* buffer = videoInstance.load();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::VideoReadBuffer::get", "video read buffer not created.");
    }
    return *buffer;
}

AudioReadBuffer::AudioReadBuffer()
{
    registerInstance(audioInstance, this);
}

AudioReadBuffer::~AudioReadBuffer()
{
    unregisterInstance(audioInstance, this);
}

AudioReadBuffer& AudioReadBuffer::get()
{
    AudioReadBuffer* buffer = audioInstance.load();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::AudioReadBuffer::get", "audio read buffer not created.");
    }
    return *buffer;
}

} // namespace Cache
