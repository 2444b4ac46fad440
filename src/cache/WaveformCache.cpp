/*
 * Builds timeline waveforms on the pre-load cache's worker from the audio cache's blocks, one
 * block per second of audio. getWaveform only looks up and queues; loadWaveform checks shouldStop
 * before reading the file, after opening it and after each block, and abandons the waveform when
 * it fires. clear, cancelLoads and finishLoads raise clearing_ for their duration so that a
 * running or queued computation ends early.
 */
#include "cache/WaveformCache.h"

#include "cache/AudioCache.h"
#include "event/EventCommand.h"
#include "media/AudioBuffer.h"
#include "media/WaveformBuffer.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"

#include <cmath>

namespace Cache {

WaveformCache::WaveformCache(Plugin::InputService& input, AudioCache& audio)
    : input_(input), audio_(audio), cache_(loadBound, setting_.bytes())
{
}

void WaveformCache::setBusyCheck(BusyCheck check)
{
    const std::lock_guard lock(busyMutex_);
    busy_ = std::move(check);
}

bool WaveformCache::shouldStop()
{
    // Stops when the worker is shutting down, a clear is in progress or the installed busy check
    // reports file output or playback.
    if (!cache_.worker().isRunning() || clearing_) {
        return true;
    }
    const std::lock_guard lock(busyMutex_);
    return busy_ && busy_();
}

std::shared_ptr<Media::WaveformBuffer> WaveformCache::getWaveform(const std::wstring& fileName, int track)
{
    const WaveformCacheKey key{Plugin::InputService::MakeMultiTrackFileName(fileName, track), 0};
    if (std::shared_ptr<Media::WaveformBuffer> found = cache_.find(key)) {
        return found;
    }
    // Posting to a full queue would block the UI thread; a later repaint asks
    // again.
    if (cache_.worker().getQueuedCount() < size_t(loadBound)) {
        cache_.request(key, [this, key] { loadWaveform(key); });
    }
    return {};
}

void WaveformCache::loadWaveform(const WaveformCacheKey& key)
{
    if (shouldStop()) {
        return;
    }
    const std::shared_ptr<Plugin::InputFile> file = input_.getInputFile(key.name, Plugin::MediaType::audio);
    if (!file || shouldStop()) {
        return;
    }
    int64_t blocks = 0;
    // Example: 100000 samples at 44100 Hz is 2.27 s, so 3 blocks.
    if (file->sampleNum > 0 && file->sampleRate > 0) {
        blocks = int64_t(std::ceil(double(file->sampleNum) / double(file->sampleRate)));
    }
    if (blocks > maxBlocks) {
        // Too long for the buffer size: nothing is stored.
        return;
    }
    auto waveform = std::make_shared<Media::WaveformBuffer>(int32_t(blocks));
    for (int32_t i = 0; i < blocks; ++i) {
        const std::shared_ptr<Media::AudioBlockBuffer> block = audio_.getBlock(AudioCacheKey{key.name, i});
        waveform->setBlock(block.get(), i);
        if (shouldStop()) {
            // An abandoned waveform is dropped, not stored partly filled.
            return;
        }
    }
    const int64_t size = waveform->byteSize();
    cache_.store(key, std::move(waveform), size);
    // Posted only after the store, so a repaint finds the waveform.
    Event::postEventCommand(Event::EventCommandType::CacheItemLoaded);
}

void WaveformCache::setCacheSize(int megabytes)
{
    setting_.megabytes = megabytes;
    cache_.setLimit(CacheSizeSetting::toBytes(megabytes));
}

void WaveformCache::clear()
{
    // Makes a running load stop at its next check, so the clear does not wait out a whole
    // computation.
    clearing_ = true;
    cache_.clear();
    clearing_ = false;
}

void WaveformCache::cancelLoads()
{
    clearing_ = true;
    cache_.cancelLoads();
    clearing_ = false;
}

void WaveformCache::finishLoads()
{
    clearing_ = true;
    // Queued loads still run, but each returns at its first shouldStop check.
    cache_.worker().waitIdle();
    clearing_ = false;
}

void WaveformCache::stopForExit()
{
    // Left raised: no load should run after shutdown begins.
    clearing_ = true;
    cache_.stop();
}

} // namespace Cache
