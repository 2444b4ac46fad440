#pragma once

#include "cache/CacheKey.h"
#include "cache/CacheSizeSetting.h"
#include "system/PreLoadCache.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Media {
class WaveformBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class AudioCache;

// Waveforms of audio sources for the timeline, computed in the background from the audio cache's
// blocks. getWaveform runs on the UI thread and never blocks; the computation yields to file
// output, playback, clearing and shutdown.
class WaveformCache {
public:
    using Preload = System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer>;
    // True while a file output runs or the current scene plays; installed by those services.
    using BusyCheck = std::function<bool()>;

    static constexpr int32_t loadBound = 2;
    static constexpr int defaultMegabytes = 64;
    // A waveform's bytes must fit the 32-bit buffer size: 194 days of audio.
    static constexpr int64_t maxBlocks = 0xffffffffll / 256;

    WaveformCache(Plugin::InputService& input, AudioCache& audio);

    void setBusyCheck(BusyCheck check);

    // The cached waveform, or none; a missing one is requested unless two loads are queued, and
    // the main window is told when it is there.
    std::shared_ptr<Media::WaveformBuffer> getWaveform(const std::wstring& fileName, int track);
    void loadWaveform(const WaveformCacheKey& key);

    // Also updates the setting; evicts at once.
    void setCacheSize(int megabytes);
    int getCacheSize() const { return setting_.megabytes; }
    // Ends a running computation, runs what is queued, then drops every waveform.
    void clear();
    // Drops the queued computations and ends the running one at its next block.
    void cancelLoads();
    // Runs what is queued, each computation ending at its first block: before the readers change.
    void finishLoads();
    // At the end of the message loop: a long computation must not delay shutdown.
    void stopForExit();

    Preload& preload() { return cache_; }

private:
    bool shouldStop();

    Plugin::InputService& input_;
    AudioCache& audio_;
    CacheSizeSetting setting_{"WaveformCacheSize", defaultMegabytes};
    Preload cache_;
    std::atomic<bool> clearing_{false};
    std::mutex busyMutex_;
    BusyCheck busy_;
};

} // namespace Cache
