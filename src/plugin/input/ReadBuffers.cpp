#include "plugin/input/ReadBuffers.h"

#include "system/Exception.h"
#include "system/SingletonMember.h"

namespace Cache {

VideoReadBuffer::VideoReadBuffer()
{
    System::registerSingletonMember(this);
}

VideoReadBuffer::~VideoReadBuffer()
{
    System::unregisterSingletonMember(this);
}

VideoReadBuffer& VideoReadBuffer::get()
{
    VideoReadBuffer* buffer = System::Singleton<VideoReadBuffer>::find();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::VideoReadBuffer::get", "video read buffer not created.");
    }
    return *buffer;
}

AudioReadBuffer::AudioReadBuffer()
{
    System::registerSingletonMember(this);
}

AudioReadBuffer::~AudioReadBuffer()
{
    System::unregisterSingletonMember(this);
}

AudioReadBuffer& AudioReadBuffer::get()
{
    AudioReadBuffer* buffer = System::Singleton<AudioReadBuffer>::find();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::AudioReadBuffer::get", "audio read buffer not created.");
    }
    return *buffer;
}

} // namespace Cache
