/*
 * Keeps one atomic pointer per buffer kind: a constructor registers its buffer only while the
 * pointer is null, a destructor clears it only if it still names that buffer, and get() returns
 * the registered buffer or throws when none is.
 */
#include "cache/ReadBuffers.h"

#include "system/Exception.h"

#include <atomic>

namespace Cache {

namespace {

std::atomic<VideoReadBuffer*> videoInstance{nullptr};
std::atomic<AudioReadBuffer*> audioInstance{nullptr};

// The first of a kind registers; later ones stay private to their owner.
template <typename T> void registerInstance(std::atomic<T*>& instance, T* buffer)
{
    T* expected = nullptr;
    // Leaves the pointer untouched when another buffer is already registered.
    instance.compare_exchange_strong(expected, buffer);
}

template <typename T> void unregisterInstance(std::atomic<T*>& instance, T* buffer)
{
    T* expected = buffer;
    // Destroying an unregistered buffer leaves the registered one in place.
    instance.compare_exchange_strong(expected, nullptr);
}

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
    // Reads whatever is registered now; the caller must not use it past that buffer's destruction.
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
