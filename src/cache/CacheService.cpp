/*
 * Owns the caches and builds them from the input and event services, found as singletons when none
 * are given.
 */
#include "cache/CacheService.h"

#include "event/EventService.h"
#include "plugin/input/InputService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

namespace Cache {

namespace {

template <typename T> T& requireService(const char* message)
{
    T* service = System::Singleton<T>::find();
    if (service == nullptr) {
        // A missing service fails construction with an exception instead of leaving a cache
        // without it.
        throw System::Exception::fromMessage("Cache::CacheService::CacheService", message);
    }
    return *service;
}

} // namespace

CacheService::CacheService()
    : CacheService(requireService<Plugin::InputService>("input service not created."),
                   requireService<Event::EventService>("event service not created."))
{
}

CacheService::CacheService(Plugin::InputService& input, Event::EventService& events)
    : image_(input, events), audio_(input, events), waveform_(input, audio_), vram_(image_)
{
}

void CacheService::cancelPreload()
{
    // Consumers first, so that none queues a load on a cache that was cancelled
    // already.
    waveform_.cancelLoads();
    vram_.preload().cancelLoads();
    model_.preload().cancelLoads();
    audio_.preload().cancelLoads();
    image_.preload().cancelLoads();
}

// Null when no cache service exists at construction.
CacheInstance::CacheInstance() : cacheService(System::Singleton<CacheService>::find()) {}

} // namespace Cache
