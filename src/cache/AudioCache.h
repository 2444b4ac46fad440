#pragma once

#include "cache/CacheKey.h"
#include "cache/CacheSizeSetting.h"
#include "event/EventInstance.h"
#include "system/PreLoadCache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Media {
class AudioBlockBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

// Where a read starts: the first output sample, counted at the output rate.
struct AudioPosition {
    int64_t sample = 0;
    int32_t rate = 0;
};

// One-second blocks of audio sources (files with their tracks, scenes used as sources), and the
// reads that build an output block at the project's rate from them. Owns the "AudioCacheSize"
// setting and a scene-changed listener that drops the blocks of a changed scene. Reads come from
// the audio render workers and the script host; the setting and listener belong to the UI thread.
class AudioCache : private Event::EventInstance {
public:
    using Preload = System::PreLoadCache<AudioCacheKey, Media::AudioBlockBuffer>;
    using Completion = std::function<void(std::shared_ptr<Media::AudioBlockBuffer>)>;
    // Renders second `block` of the scene and hands it to the completion, possibly on another
    // thread; a completion dropped uncalled counts as a failed render.
    using SceneBlockRenderer = std::function<void(const SceneSource& scene, int block, Completion completion)>;

    static constexpr int32_t loadBound = 16;
    static constexpr int defaultMegabytes = 64;

    AudioCache(Plugin::InputService& input, Event::EventService& events);

    // Installed by the audio render service; without it scene sources stay silent.
    void setSceneBlockRenderer(SceneBlockRenderer renderer);

    // The source's sampling rate; 0 without such a source or without audio.
    int getSampleRate(const std::wstring& name);
    // A new stereo block of `count` samples at the position's rate, or none when the source has
    // no audio. Scene blocks are only read when they were rendered: a render worker must never
    // wait here for a block that its own queue is still to produce.
    std::shared_ptr<Media::AudioBlockBuffer> readAudioBlock(const std::wstring& name, int track,
                                                            const AudioPosition& position, uint32_t count,
                                                            double offset, double speed);
    // Pre-loads the source blocks that the same read would use; scene blocks are rendered here.
    void requestAudioBlocks(const std::wstring& name, int track, const AudioPosition& position, uint32_t count,
                            double offset, double speed);
    void loadAudioBlock(const AudioCacheKey& key);
    // The block, loading a file's block and waiting for it.
    std::shared_ptr<Media::AudioBlockBuffer> getBlock(const AudioCacheKey& key);

    // Also updates the setting; evicts at once.
    void setCacheSize(int megabytes);
    int getCacheSize() const { return setting_.megabytes; }
    void clear() { cache_.clear(); }

    Preload& preload() { return cache_; }

private:
    void requestSceneBlock(const SceneSource& scene, const AudioCacheKey& key);

    Plugin::InputService& input_;
    CacheSizeSetting setting_{"AudioCacheSize", defaultMegabytes};
    Preload cache_;
    std::mutex rendererMutex_;
    SceneBlockRenderer renderer_;
};

// 4 bytes per sample of every channel.
int64_t audioBlockBytes(const Media::AudioBlockBuffer& block);

} // namespace Cache
