/*
 * Caches one-second audio blocks by source name and block number, and builds output blocks from
 * them. A read turns name and track into a key name, gets the source rate, maps the output
 * position to source blocks with computeSourcePosition, and fills the output through
 * resampleAudio, which fetches blocks through a callback. File blocks are loaded from the input
 * plugin on demand. Scene blocks appear only after requestAudioBlocks hands a reservation to the
 * installed scene renderer, whose completion stores the result.
 */
#include "cache/AudioCache.h"

#include "cache/AudioResample.h"
#include "media/AudioBuffer.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"

#include <algorithm>
#include <limits>

namespace Cache {

namespace {

// Block numbers become the key's int32 index, so negative numbers and anything past int32 have no
// block.
bool isBlockNumber(int64_t block)
{
    return block >= 0 && block <= std::numeric_limits<int32_t>::max();
}

} // namespace

int64_t audioBlockBytes(const Media::AudioBlockBuffer& block)
{
    // For example, a stereo block of 48000 samples counts 384000 bytes.
    return int64_t(block.channelCount) * int64_t(block.sampleCount) * 4;
}

AudioCache::AudioCache(Plugin::InputService& input, Event::EventService& events)
    : Event::EventInstance(events), input_(input), cache_(loadBound, setting_.bytes())
{
    addListener<Event::ListenerType::SceneChanged>([this](int scene) {
        // Only keys whose name equals the scene's reference name, such as *3 for scene 3, are
        // erased.
        const std::wstring name = MakeSceneFileName(scene);
        cache_.eraseIf([&name](const AudioCacheKey& key) { return key.name == name; });
    });
}

void AudioCache::setSceneBlockRenderer(SceneBlockRenderer renderer)
{
    const std::lock_guard lock(rendererMutex_);
    renderer_ = std::move(renderer);
}

int AudioCache::getSampleRate(const std::wstring& name)
{
    if (isSceneFileName(name)) {
        const std::optional<SceneSource> scene = getSceneFromFileName(name);
        // A scene's rate comes from the scene lookup; an unknown scene gives 0.
        return scene ? scene->audioRate : 0;
    }
    const std::shared_ptr<Plugin::InputFile> file = input_.getInputFile(name, Plugin::MediaType::audio);
    return file ? file->sampleRate : 0;
}

std::shared_ptr<Media::AudioBlockBuffer> AudioCache::getBlock(const AudioCacheKey& key)
{
    return cache_.get(key, [this, key] { loadAudioBlock(key); });
}

std::shared_ptr<Media::AudioBlockBuffer> AudioCache::readAudioBlock(const std::wstring& name, int track,
                                                                    const AudioPosition& position, uint32_t count,
                                                                    double offset, double speed)
{
    const std::wstring keyName = Plugin::InputService::MakeMultiTrackFileName(name, track);
    const int sourceRate = getSampleRate(keyName);
    if (sourceRate <= 0) {
        return {};
    }
    auto output = std::make_shared<Media::AudioBlockBuffer>();
    output->allocate(count, 2);
    const bool scene = isSceneFileName(keyName);
    const SourceBlockFetch fetch = [&](int64_t block) -> std::shared_ptr<const Media::AudioBuffer> {
        if (!isBlockNumber(block)) {
            return {};
        }
        const AudioCacheKey key{keyName, int32_t(block)};
        return scene ? cache_.find(key) : getBlock(key);
    };
    const SourcePosition source = computeSourcePosition(position.sample, position.rate, sourceRate, offset, speed);
    resampleAudio(*output, source, position.rate, sourceRate, fetch);
    return output;
}

void AudioCache::requestAudioBlocks(const std::wstring& name, int track, const AudioPosition& position, uint32_t count,
                                    double offset, double speed)
{
    const std::wstring keyName = Plugin::InputService::MakeMultiTrackFileName(name, track);
    const int sourceRate = getSampleRate(keyName);
    if (sourceRate <= 0) {
        return;
    }
    const SourcePosition first = computeSourcePosition(position.sample, position.rate, sourceRate, offset, speed);
    const SourcePosition last =
        computeSourcePosition(position.sample + count, position.rate, sourceRate, offset, speed);
    std::optional<SceneSource> scene;
    int64_t lastBlock = last.block;
    if (isSceneFileName(keyName)) {
        scene = getSceneFromFileName(keyName);
        if (!scene) {
            return;
        }
    } else if (const auto file = input_.getInputFile(keyName, Plugin::MediaType::audio); file && file->sampleNum > 0) {
        // A speed far beyond any real one must not queue loads of seconds the file does not have.
        lastBlock = std::min(lastBlock, (file->sampleNum - 1) / sourceRate);
    }
    // Blocks from first through last inclusive; the loop stops at the first number that cannot be
    // a key index.
    for (int64_t block = first.block; block <= lastBlock && isBlockNumber(block); ++block) {
        const AudioCacheKey key{keyName, int32_t(block)};
        if (scene) {
            requestSceneBlock(*scene, key);
        } else {
            cache_.request(key, [this, key] { loadAudioBlock(key); });
        }
    }
}

void AudioCache::requestSceneBlock(const SceneSource& scene, const AudioCacheKey& key)
{
    std::unique_ptr<Preload::Reservation> reservation;
    // Nothing more is done when reserve answers true or hands back no reservation; otherwise this
    // call holds the reservation and must see it completed.
    if (cache_.reserve(key, reservation) || !reservation) {
        return;
    }
    SceneBlockRenderer renderer;
    {
        const std::lock_guard lock(rendererMutex_);
        // Copied under the lock, so the render runs without holding rendererMutex_ and a new
        // renderer can be installed meanwhile.
        renderer = renderer_;
    }
    if (!renderer) {
        return; // the reservation completes empty as it goes
    }
    // Shared, because std::function needs a copyable callable and a lambda owning a unique_ptr
    // cannot be copied.
    std::shared_ptr<Preload::Reservation> shared = std::move(reservation);
    renderer(scene, key.index, [shared](std::shared_ptr<Media::AudioBlockBuffer> block) {
        // A failed render completes with no block and a size of 0.
        const int64_t size = block ? audioBlockBytes(*block) : 0;
        shared->complete(std::move(block), size);
    });
}

void AudioCache::loadAudioBlock(const AudioCacheKey& key)
{
    const std::shared_ptr<Plugin::InputFile> file = input_.getInputFile(key.name, Plugin::MediaType::audio);
    // With no input file, or when the read fails, nothing is stored.
    if (!file) {
        return;
    }
    std::shared_ptr<Media::AudioBlockBuffer> block = file->readAudio(key.index);
    if (block) {
        const int64_t size = audioBlockBytes(*block);
        cache_.store(key, std::move(block), size);
    }
}

void AudioCache::setCacheSize(int megabytes)
{
    setting_.megabytes = megabytes;
    // Setting megabytes first makes the new size the one that gets written back; 64, for example,
    // becomes 67108864 bytes.
    cache_.setLimit(CacheSizeSetting::toBytes(megabytes));
}

} // namespace Cache
