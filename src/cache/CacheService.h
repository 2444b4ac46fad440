#pragma once

#include "cache/AudioCache.h"
#include "cache/ExchangeBuffers.h"
#include "cache/ImageCache.h"
#include "cache/ModelCache.h"
#include "cache/VramCache.h"
#include "cache/WaveformCache.h"
#include "plugin/input/ReadBuffers.h"

namespace Event {
class EventService;
}
namespace Plugin {
class InputService;
}

namespace Cache {

// The process-wide owner of the five media caches and the shared media work buffers. Built at
// start-up on the UI thread after the input and event services; destroyed in reverse (each cache
// stops its worker, writes its size setting back and drops its listeners).
class CacheService {
public:
    // The start-up holder's: the input and event service singletons.
    CacheService();
    CacheService(Plugin::InputService& input, Event::EventService& events);
    CacheService(const CacheService&) = delete;
    CacheService& operator=(const CacheService&) = delete;

    ImageCache& getImageCache() { return image_; }
    AudioCache& getAudioCache() { return audio_; }
    ModelCache& getModelCache() { return model_; }
    WaveformCache& getWaveformCache() { return waveform_; }
    VramCache& getVramCache() { return vram_; }

    // The current scene changes: every cache drops its queued loads, and this waits until each
    // worker is idle. A running waveform computation ends at its next block.
    void cancelPreload();

private:
    // The media readers' and writers' shared work buffers come first and go last.
    VideoReadBuffer videoRead_;
    AudioReadBuffer audioRead_;
    PictureExchangeBuffer pictureExchange_;
    SampleExchangeBuffer sampleExchange_;
    ImageCache image_;
    AudioCache audio_;
    ModelCache model_;
    WaveformCache waveform_;
    VramCache vram_;
};

// Mix-in of the effects that read media: the cache service as it was when they were built.
struct CacheInstance {
    CacheService* cacheService;
    CacheInstance();
};

} // namespace Cache
