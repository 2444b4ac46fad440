/*
 * Turns the effect's position, speed and loop items into the source time of each rendered frame,
 * and keeps a cached record of the source's media information. updateMediaInfo refreshes that
 * record when the process-wide change count moves, or on every call for a scene source. It builds
 * the new record outside infoMutex and swaps it in whole, so getMediaInfo always hands out a
 * consistent copy. getPlayRange, calcPlayTime and applyLoop feed getVideoPlayTime and
 * getAudioPlayTime. getPlayRate and getScaledElapsed give the signed speed and elapsed source time
 * that the audio reads use.
 */
#include "effect/input/InputMovieEffect.h"

#include "cache/CacheKey.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementBase.h"
#include "effect/movement/MovementCatalog.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "render/context/RenderContext.h"
#include "system/Singleton.h"

#include <dxgiformat.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Effect {

namespace {

// Starts at 1 so that a record whose changeCount is 0, either fresh or forgotten, never matches
// and is always read again.
std::atomic<int> mediaChangeCount{1};

constexpr int yuy2Format = DXGI_FORMAT_YUY2;
constexpr int yc48Format = DXGI_FORMAT_R16G16B16A16_SNORM; // YC48: signed 16-bit Y, Cb, Cr

bool movementIs(const EffectItemNumber& item, const wchar_t* name)
{
    // An item without a movement matches no name.
    return item.movement && item.movement->name == name;
}

double secondsPerFrame(const Render::RenderContext& context)
{
    // A missing scene or a non-positive rate gives 0 seconds per frame instead of a division by
    // zero. Example: scale 1001 and rate 30000 give about 0.0334 s.
    if (!context.scene || context.scene->videoRate <= 0) {
        return 0.0;
    }
    return static_cast<double>(context.scene->videoScale) / context.scene->videoRate;
}

// Frames of section k of an object's timing record.
int sectionLength(const Edit::Object& object, int k)
{
    // The points are frame offsets from the object's start, as sectionStart shows. With no points
    // the whole object is one section. Example: points {30, 60} give 30 frames for section 0 and
    // 30 for section 1. The last section is end minus the last point minus start.
    const std::vector<int>& middle = object.points;
    const int last = static_cast<int>(middle.size());
    if (last == 0) {
        return object.end - object.start;
    }
    if (k == 0) {
        return middle[0];
    }
    if (k < last) {
        return middle[k] - middle[k - 1];
    }
    return object.end - middle[last - 1] - object.start;
}

int sectionStart(const Edit::Object& object, int n)
{
    // Example: start 100 and points {30, 60} give section starts 100, 130 and 160. Any index past
    // the last section starts at end + 1.
    if (n == 0) {
        return object.start;
    }
    if (n <= static_cast<int>(object.points.size())) {
        return object.start + object.points[n - 1];
    }
    return object.end + 1;
}

} // namespace

int InputMovieEffect::getMediaChangeCount()
{
    // An atomic load, so any thread can compare against the count without taking infoMutex.
    return mediaChangeCount.load();
}

void InputMovieEffect::incrementMediaChangeCount()
{
    mediaChangeCount.fetch_add(1);
}

// sceneItem keeps its default nullptr here, which sends getSourceName and updateMediaInfo down the
// file path.
InputMovieEffect::InputMovieEffect(MediaFileKind wantedMedia, EffectItemNumber* position, EffectItemNumber* speed,
                                   EffectItemFile* file, EffectItemCheck* loop)
    : positionItem(position), speedItem(speed), fileItem(file), loopItem(loop), wantedMedia(wantedMedia)
{
}

// A scene source always wants video and has no file item.
InputMovieEffect::InputMovieEffect(EffectItemNumber* position, EffectItemNumber* speed, EffectItemInteger* scene,
                                   EffectItemCheck* loop)
    : positionItem(position), speedItem(speed), fileItem(nullptr), loopItem(loop), sceneItem(scene),
      wantedMedia(MediaFileKind::video)
{
}

std::wstring InputMovieEffect::getSourceName() const
{
    if (sceneItem) {
        // Scene number 0 means no scene and gives an empty name.
        return sceneItem->value != 0 ? Cache::MakeSceneFileName(sceneItem->value) : std::wstring();
    }
    return fileItem ? fileItem->path : std::wstring();
}

void InputMovieEffect::initPlayPositionItem()
{
    positionItem->setMovement(findMovement(L"再生範囲"));
}

InputMovieEffect::MediaInfo InputMovieEffect::getMediaInfo() const
{
    // Returns a copy under the lock, so render threads never see a record that is half written.
    const std::lock_guard lock(infoMutex);
    return info;
}

void InputMovieEffect::forgetMediaInfo()
{
    const std::lock_guard lock(infoMutex);
    // Only zeroes the count. Until the next read replaces the record, getMediaInfo still returns
    // the old duration and flags.
    info.changeCount = 0;
}

bool InputMovieEffect::updateSceneInfo()
{
    MediaInfo read;
    read.changeCount = getMediaChangeCount();
    read.hasVideo = true;
    read.hasAudio = true;
    const std::optional<Cache::SceneSource> source =
        sceneItem->value != 0 ? Cache::getSceneFromFileName(Cache::MakeSceneFileName(sceneItem->value)) : std::nullopt;
    if (source && source->scene && source->videoRate > 0 && source->videoScale > 0) {
        // Example: last frame 299, scale 1, rate 30 give (299 + 1) × 1 / 30 = 10 s and a frame
        // rate of 30.
        read.duration = static_cast<double>(source->scene->getLastFrame() + 1) * source->videoScale / source->videoRate;
        read.frameRate = static_cast<double>(source->videoRate) / source->videoScale;
    }
    const std::lock_guard lock(infoMutex);
    info = read;
    // A scene that is missing or has a zero rate or scale leaves the duration at 0 and reports the
    // source as unavailable.
    return read.duration != 0.0;
}

bool InputMovieEffect::updateMediaInfo()
{
    // A scene changes under the same number while it is edited: it is read every time.
    if (sceneItem) {
        return updateSceneInfo();
    }
    const int count = getMediaChangeCount();
    {
        const std::lock_guard lock(infoMutex);
        // Same count means the cached record is current, so the answer comes from it, chosen by
        // the wanted media.
        if (info.changeCount == count) {
            return wantedMedia == MediaFileKind::audio ? info.hasAudio : info.hasVideo;
        }
    }
    // Opened outside the lock: readers keep the old record meanwhile, and the new one replaces it
    // whole.
    MediaInfo read;
    read.changeCount = count;
    auto* service = System::Singleton<Plugin::InputService>::find();
    const std::shared_ptr<Plugin::InputFile> file =
        service && fileItem ? service->getInputFile(fileItem->path, static_cast<Plugin::MediaType>(wantedMedia))
                            : nullptr;
    if (file) {
        read.hasVideo = file->hasVideo();
        read.hasAudio = file->hasAudio();
        // The pixel format is compared with the DXGI numbers defined above, and only when the file
        // has video.
        read.isYUY2 = read.hasVideo && file->format == yuy2Format;
        read.isYC48 = read.hasVideo && file->format == yc48Format;
        if (file->flags.test(Plugin::InputFile::Flag::multiTrack)) {
            // For audio the count covers audio tracks only. For video it takes the larger of the
            // two counts.
            read.trackCount = wantedMedia == MediaFileKind::audio ? file->audioTrackNum
                                                                  : std::max(file->videoTrackNum, file->audioTrackNum);
        }
        if (wantedMedia == MediaFileKind::audio) {
            // Example: 441000 samples at 44100 Hz give 10 s. For video, 300 frames × 1001 / 30000
            // give 10.01 s.
            read.duration = file->sampleRate > 0 ? static_cast<double>(file->sampleNum) / file->sampleRate : 0.0;
        } else if (file->rate > 0) {
            read.duration = static_cast<double>(file->frameNum) * file->scale / file->rate;
            read.frameRate = file->scale > 0 ? static_cast<double>(file->rate) / file->scale : 0.0;
        }
    }
    const std::lock_guard lock(infoMutex);
    info = read;
    // Straight after a read, the result is whether the file opened. Later calls on the fast path
    // answer with hasAudio or hasVideo.
    return file != nullptr;
}

bool InputMovieEffect::isPlayRange() const
{
    return movementIs(*positionItem, L"再生範囲");
}

bool InputMovieEffect::isDefaultPosition() const
{
    return isPlayRange() || movementIs(*positionItem, L"移動無し");
}

bool InputMovieEffect::isConstantSpeed() const
{
    return movementIs(*speedItem, L"移動無し");
}

double InputMovieEffect::speedAt(int section) const
{
    const int count = speedItem->getValueCount();
    // With no keys the speed is 100. A section past the last key uses the last key.
    if (count == 0) {
        return 100.0;
    }
    return speedItem->getKeyValue(std::clamp(section, 0, count - 1));
}

// Reverse playback under a default position starts at the end of the range.
bool InputMovieEffect::reversesAtStart() const
{
    return speedAt(0) < 0.0 && isDefaultPosition();
}

std::array<double, 2> InputMovieEffect::getPlayRange() const
{
    const double duration = getMediaInfo().duration;
    // Without "再生範囲", or with no keys, the range is the whole source.
    if (!isPlayRange() || positionItem->getValueCount() == 0) {
        return {0.0, duration};
    }
    const double a = positionItem->getKeyValue(0);
    const double b = positionItem->getKeyValue(std::min(1, positionItem->getValueCount() - 1));
    const double start = a > duration ? duration : (a < 0.0 ? 0.0 : a);
    // The start key is limited to [0, duration]. The end key counts only in (0, duration] and is
    // then raised to at least the start; otherwise the end is the duration. Example with a 10 s
    // source: keys 2 and 15 give {2, 10}, and keys 4 and 3 give {4, 4}. With one key, key 0 serves
    // as both.
    const double end = (b > 0.0 && b <= duration) ? std::clamp(b, start, duration) : duration;
    return {start, end};
}

double InputMovieEffect::calcPlayTime(int rate, int scale, const Edit::Object& object, double x) const
{
    // A non-positive rate gives 0 seconds per frame, so every frame maps to the first position
    // key.
    const double frameSeconds = rate > 0 ? static_cast<double>(scale) / rate : 0.0;
    const double position = positionItem->getValueCount() > 0 ? positionItem->getKeyValue(0) : 0.0;
    if (isConstantSpeed()) {
        // Example: position 1 s, 30 fps, x 60 frames past the start, speed 50: 1 + 60 × (1/30) ×
        // 0.5 = 2 s.
        return position + (x - object.start) * frameSeconds * speedAt(0) / 100.0;
    }
    // Each earlier section adds its length at its own speed, then the part of the current section
    // is added at that section's speed. Example: 30 fps, two 30-frame sections at speeds 100 and
    // 200, x 15 frames into the second: position + 1 + 0.5 × 2 = position + 2 s.
    const int n = object.getSectionIndex(static_cast<int>(std::trunc(x)));
    double time = position;
    for (int k = 0; k < n; ++k) {
        time += sectionLength(object, k) * frameSeconds * speedAt(k) / 100.0;
    }
    return time + (x - sectionStart(object, n)) * frameSeconds * speedAt(n) / 100.0;
}

double InputMovieEffect::applyLoop(double time, const std::array<double, 2>& range) const
{
    const auto [start, end] = range;
    const double length = end - start;
    double result = time;
    if (loopItem && loopItem->value) {
        if (length <= 0.0) {
            // When looping over an empty or inverted range, every time maps to its start.
            return start;
        }
        // fmod keeps the sign of time - start. Forward play lifts negative remainders into [start,
        // end). Reverse play lowers positive ones into (start - length, start], and the shift
        // below then moves them into (start, end]. Example: range [2, 6], time 1, reverse: a = -1,
        // result 1, plus 4 gives 5.
        const double a = std::fmod(time - start, length);
        if (reversesAtStart()) {
            result = a > 0.0 ? a - length + start : a + start;
        } else {
            result = a < 0.0 ? a + length + start : a + start;
        }
    }
    if (reversesAtStart()) {
        // Applied with or without looping, so reverse play counts down from the range's end.
        result += length;
    }
    return result;
}

double InputMovieEffect::getRawTime(const Render::RenderContext& context, double x) const
{
    if (isDefaultPosition()) {
        // A missing scene gives rate 0, which holds every frame at the first position key.
        const int rate = context.scene ? context.scene->videoRate : 0;
        const int scale = context.scene ? context.scene->videoScale : 1;
        return calcPlayTime(rate, scale, *context.object, x);
    }
    // Under any other movement, the position item's value at the context is the raw time itself.
    return positionItem->getValue(context);
}

double InputMovieEffect::getVideoPlayTime(const Render::RenderContext& context) const
{
    const std::array<double, 2> range = getPlayRange();
    const double time = applyLoop(getRawTime(context, context.time + context.frameExtension), range);
    // With a frame extension under a default position, frames may run past the range's end up to
    // the whole duration. Otherwise the time is held inside the range.
    const double upper = context.frameExtension > 0 && isDefaultPosition() ? getMediaInfo().duration : range[1];
    if (time > upper) {
        return upper;
    }
    return time < range[0] ? range[0] : time;
}

double InputMovieEffect::getAudioPlayTime(const Render::RenderContext& context) const
{
    const std::array<double, 2> range = getPlayRange();
    const double time = applyLoop(getRawTime(context, context.time + context.frameExtension), range);
    // The end is excluded, and a time outside the range is not clamped but pushed past the
    // duration, which getAudioRead reads as silence.
    if (time < range[0] || time >= range[1]) {
        return getMediaInfo().duration + 1.0;
    }
    return time;
}

double InputMovieEffect::getPlayRate(const Render::RenderContext& context) const
{
    const int index = context.section.index;
    double rate = speedAt(index) / 100.0;
    const int count = positionItem->getValueCount();
    // Under a moving position, the sign comes from this section's key and the next one. Example:
    // keys 5 then 3 at speed 100 give -1. Under a default position only the speed's own sign
    // counts.
    if (!isDefaultPosition() && count > 0) {
        const double here = positionItem->getKeyValue(std::clamp(index, 0, count - 1));
        const double next = positionItem->getKeyValue(std::clamp(index + 1, 0, count - 1));
        if (next < here) {
            rate = -rate;
        }
    }
    return rate;
}

double InputMovieEffect::getScaledElapsed(const Render::RenderContext& context) const
{
    // Uses the current section's speed for the whole span since the object's start. Example: speed
    // -50, 60 frames at 30 fps give 0.5 × 60 × (1/30) = 1 s.
    return std::abs(speedAt(context.section.index)) / 100.0 * (context.time - context.object->start) *
           secondsPerFrame(context);
}

} // namespace Effect
