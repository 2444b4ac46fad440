/*
 * Fixes an export's frame and sample range from the scene, then feeds frames and sound to the
 * writers through the shared export caches. The constructor empties both caches and sets their
 * limit to one; setVideoPreRead and setAudioPreRead then widen it. getVideoFrame and getAudioBlock
 * go through fetch, which renders through the context's renderer, stores each frame with weight
 * one and queues the frames ahead. readAudio stitches per-frame audio blocks into one contiguous
 * run of samples.
 */
#include "plugin/output/OutputFile.h"

#include "system/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace Plugin {

namespace {

// Each cached frame weighs 1, so a cache limit equals a number of frames.
constexpr int64_t frameWeight = 1;

int normalizePreRead(int count)
{
    // 0 and 1 both mean a single frame; other counts pass through unchanged.
    return count == 0 || count == 1 ? 1 : count;
}

template <typename Cache> void resetCache(Cache& cache)
{
    cache.clear();
    // A new export starts with nothing cached from an earlier one and keeps only one frame until
    // its writer asks for pre-read.
    cache.setLimit(1);
}

} // namespace

AudioLayout getExportAudioLayout(int formatTag)
{
    switch (formatTag) {
    case 1:
        // Tag 1 is 16-bit stereo PCM at 4 bytes per sample frame, and tag 3 is 32-bit float stereo
        // at 8 bytes. Any other tag gives a zero layout, which readAudio rejects.
        return {16, 4};
    case 3:
        return {32, 8};
    default:
        return {};
    }
}

int64_t frameToSample(const ExportScene& scene, int64_t frame)
{
    if (scene.rate <= 0) {
        return 0;
    }
    // For example, 48000 Hz, frame 30, scale 1 and rate 30 give 48000. A rate of zero or less has
    // already returned 0.
    const double value = double(scene.audioRate) * double(frame) * double(scene.scale) / double(scene.rate);
    const double rounded = std::round(value);
    // Beyond about 9.2e18 the value no longer fits in int64_t, so it becomes 0, as a NaN or an
    // infinity does.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) {
        return 0;
    }
    return static_cast<int64_t>(rounded);
}

ExportRange computeExportRange(const ExportScene& scene)
{
    ExportRange range;
    // A negative last frame is taken as 0, so without a selection the range always has at least
    // one frame.
    const int last = std::max(scene.lastFrame, 0);
    range.startFrame = 0;
    range.frameCount = last + 1;
    if (scene.rangeStart >= 0 && scene.rangeEnd >= 0) {
        range.startFrame = std::clamp(scene.rangeStart, 0, last);
        // A selection from 10 to 5 gives max(5 - 10 + 1, 0) = 0 frames. Ends past the scene are
        // pulled back to its last frame first.
        range.frameCount = std::max(std::clamp(scene.rangeEnd, 0, last) - range.startFrame + 1, 0);
    }
    range.startSample = frameToSample(scene, range.startFrame);
    // The sample count is the frame count converted, not the difference of two converted frames.
    range.sampleCount = frameToSample(scene, range.frameCount);
    return range;
}

OutputFile::OutputFile(const ExportContext& context, std::wstring fileName, bool notify)
    : context_(context), fileName_(std::move(fileName)), notify_(notify), scene_(context.readScene())
{
    resetCache(*context_.videoCache);
    resetCache(*context_.audioCache);
    range_ = computeExportRange(scene_);
}

void OutputFile::setVideoPreRead(int count)
{
    videoPreRead_ = normalizePreRead(count);
    context_.videoCache->setLimit(videoPreRead_);
}

void OutputFile::setAudioPreRead(int count)
{
    audioPreRead_ = normalizePreRead(count);
    context_.audioCache->setLimit(audioPreRead_);
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideoFrame(int frame, DXGI_FORMAT format, bool straightAlpha)
{
    return fetch(
        *context_.videoCache, videoPreRead_, frame,
        [this, format, straightAlpha](int f) { return context_.renderer->renderFrame(f, format, straightAlpha); },
        [format](const Media::ImageBuffer& image) { return image.format == format; },
        [this, format, straightAlpha](int f) { context_.renderer->requestFrame(f, format, straightAlpha); });
}

void OutputFile::releaseVideoFrame(int frame)
{
    // Clamped as fetch clamps, so releasing a frame past the end drops the last frame's entry.
    const int released = std::clamp(frame, 0, std::max(scene_.lastFrame, 0));
    context_.videoCache->eraseIf([released](int key) { return key == released; });
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::getAudioBlock(int frame, int formatTag)
{
    return fetch(
        *context_.audioCache, audioPreRead_, frame,
        [this, formatTag](int f) { return context_.renderer->renderAudio(f, formatTag); },
        [formatTag](const Media::RawAudioBuffer& block) { return block.formatTag == formatTag; }, [](int) {});
}

template <typename Cache, typename Render, typename Matches, typename Start>
std::shared_ptr<typename Cache::BufferPtr::element_type> OutputFile::fetch(Cache& cache, int preRead, int frame,
                                                                           const Render& render, const Matches& matches,
                                                                           const Start& start)
{
    const int last = std::max(scene_.lastFrame, 0);
    const int current = std::clamp(frame, 0, last);
    // Each load renders frame f and stores the result under f with weight frameWeight.
    const auto loader = [&cache, &render](int f) {
        return [&cache, render, f] { cache.store(f, render(f), frameWeight); };
    };
    // For example, current 10, pre-read 4 and last frame 11 give frames 10 and 11; a pre-read of 1
    // requests only the current frame.
    const int64_t ahead = std::clamp(int64_t(current) + preRead / 2, int64_t(0), int64_t(last));
    for (int f = current; f <= int(ahead); ++f) {
        // Started before its load is queued: the load only waits for it, and the frames ahead
        // render while this one is read back and written.
        if (!cache.isCachedOrPending(f)) {
            start(f);
        }
        cache.request(f, loader(f));
    }
    auto buffer = cache.get(current, loader(current));
    // Frames are cached by number only: a caller that changes the format gets it rendered anew.
    if (buffer && !matches(*buffer)) {
        cache.eraseIf([current](int key) { return key == current; });
        buffer = cache.get(current, loader(current));
    }
    return buffer;
}

void OutputFile::readAudio(Media::RawAudioBuffer& target, int64_t first, int64_t count, int formatTag)
{
    const AudioLayout layout = getExportAudioLayout(formatTag);
    if (layout.blockAlign == 0) {
        throw System::Exception::fromMessageFormat("Plugin::OutputFile::readAudio", "invalid audio format.",
                                                   L"format tag = %d", formatTag);
    }
    // The block must stay addressable by 32 bits, rounded up to the alignment.
    count = std::clamp<int64_t>(count, 0, (UINT32_MAX - 64) / layout.blockAlign);
    target.formatTag = formatTag;
    // Always stereo, matching the 4-byte and 8-byte block alignments.
    target.channels = 2;
    target.bitsPerSample = layout.bitsPerSample;
    target.blockAlign = layout.blockAlign;
    target.data.allocMemory(uint32_t(count) * layout.blockAlign);
    auto* bytes = static_cast<uint8_t*>(target.data.data());
    int64_t done = 0;
    // Without valid rates, or for a negative first sample, nothing is copied and the result holds
    // no samples.
    if (scene_.rate > 0 && scene_.scale > 0 && scene_.audioRate > 0 && first >= 0) {
        // The frame that holds sample `first`; 128 bits keep long scenes at high rates exact.
        const __int128 frame128 = __int128(first) * scene_.rate / (__int128(scene_.scale) * scene_.audioRate);
        const int last = std::max(scene_.lastFrame, 0);
        // For example, rate 30, scale 1, 48000 Hz and first 97000 give frame 60, which starts at
        // sample 96000, so the copy begins 1000 samples into that block.
        for (int64_t frame = int64_t(std::min<__int128>(frame128, INT64_MAX)); done < count && frame <= last; ++frame) {
            const std::shared_ptr<Media::RawAudioBuffer> block = getAudioBlock(int(frame), formatTag);
            // A missing block, or one in another layout, is skipped without copying anything.
            if (!block || block->blockAlign != layout.blockAlign) {
                continue;
            }
            const int64_t blockCount =
                std::min<int64_t>(block->sampleCount, block->data.size() / std::max<uint32_t>(block->blockAlign, 1));
            const int64_t offset = done + first - frameToSample(scene_, frame);
            if (offset < 0 || offset >= blockCount) {
                continue;
            }
            // Each later frame continues where the previous copy ended, so blocks join until count
            // is reached or the last frame is passed.
            const int64_t copied = std::min(count - done, blockCount - offset);
            std::memcpy(bytes + done * layout.blockAlign,
                        static_cast<const uint8_t*>(block->data.data()) + offset * layout.blockAlign,
                        size_t(copied) * layout.blockAlign);
            done += copied;
        }
    }
    // sampleCount reports only the copied samples, which is fewer than count when the scene ends
    // first.
    target.sampleCount = uint32_t(done);
    target.data.allocMemory(uint32_t(done) * layout.blockAlign);
}

} // namespace Plugin
