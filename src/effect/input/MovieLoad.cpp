/*
 * Implements the media-file inputs. FileMovieLoad holds the items and the audio, waveform and
 * track logic shared by the video-file and audio-file inputs. MovieLoad adds frames read from the
 * image cache with the YUV setting. Each pre call asks a cache to start loading what the matching
 * input call later reads with the same path, track and time. Tracks go through getTrackIndex,
 * which falls back to 0 while the media information is stale. Item events reload the file or
 * re-read its information, and MovieLoad keeps its hidden 音声付き item in step with the result.
 */
#include "effect/input/MovieLoad.h"

#include "cache/AudioCache.h"
#include "cache/ImageCache.h"
#include "cache/VramCache.h"
#include "cache/WaveformCache.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/SettingPanel.h"
#include "gpu/ContextLock.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/WaveformBuffer.h"
#include "media/YUVformat.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "render/context/AudioRenderContext.h"
#include "system/FileName.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace Effect {

namespace {

// The names of the decoding colour tables, which the YUV items list by number.
const std::vector<std::wstring>& yuvSpaceNames()
{
    // Built once, on first call, in the decoding table's order.
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> list;
        for (const auto& entry : ::Media::YUVformat::decodingTable()) {
            list.push_back(entry.name);
        }
        return list;
    }();
    return names;
}

std::wstring fileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    // No backslash means the path is already a bare name.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

const wchar_t* getMediaFileFilter(MediaFileKind kind)
{
    // The service rebuilds its filters when the reader settings change; the items keep pointers
    // for as long as they live, so every text handed out stays.
    static std::mutex mutex;
    static std::set<std::wstring> kept;
    // Without the service, the filter is a single null character. c_str adds another, giving an
    // empty double-null-terminated filter list.
    std::wstring filter(L"\0", 1);
    if (auto* service = System::Singleton<Plugin::InputService>::find()) {
        filter = kind == MediaFileKind::video   ? service->getVideoFileFilter()
                 : kind == MediaFileKind::audio ? service->getAudioFileFilter()
                                                : service->getImageFileFilter();
    }
    // The set removes duplicates, so the same filter text always returns the same pointer.
    // std::set nodes never move on insert, so pointers handed out earlier stay valid while later
    // filters are added.
    const std::lock_guard lock(mutex);
    return kept.insert(filter).first->c_str();
}

bool installInformationHook(SettingPanel& panel, const EffectItem& item)
{
    ItemControl* control = panel.findItemControl(item);
    // False when the panel has no control for the item, or when the control refuses the hook.
    return control && control->setItemEventHook();
}

int InputMultiTrackMovieEffect::getTrackIndex() const
{
    const MediaInfo info = getMediaInfo();
    // A change count that differs from the effect's means the information belongs to an older file
    // or setting, so track 0 is used. Track 0 is also used for a single-track file and for an
    // effect with no track item.
    if (info.changeCount != getMediaChangeCount() || info.trackCount <= 1 || !trackItem) {
        return 0;
    }
    // For example, 3 tracks and an item value of 5 give 2, and a negative value gives 0.
    return std::clamp(trackItem->value, 0, info.trackCount - 1);
}

FileMovieLoad::FileMovieLoad(const wchar_t* name, uint8_t media, MediaFileKind wantedMedia, const wchar_t* filter)
    : EffectBase(name, KindInput, media),
      InputMultiTrackMovieEffect(wantedMedia, &position, &speed, &file, &loop, &track),
      position(items, L"再生位置", 0, 0, 100000, 0.001,
               wantedMedia == MediaFileKind::video ? EffectItem::TypePlayPosition : EffectItem::TypeNumber),
      file(items, L"ファイル", filter, L"")
{
    // The audio-file effect targets audio only; the video-file effect targets both.
    target = media == MediaAudio ? TargetAudio : TargetVideoAudio;
    // These items report their changes so procItemEvent can react. The track item stays hidden
    // until updateItemState finds several tracks.
    speed.notifyChange = true;
    file.notifyChange = true;
    track.notifyChange = true;
    track.visible = false;
    initPlayPositionItem();
}

EffectBase::AudioPtr FileMovieLoad::inputAudio(Render::AudioRenderContext& context)
{
    return readSourceAudio(cacheService, context, getTrackIndex());
}

void FileMovieLoad::preInputAudio(Render::AudioRenderContext& context)
{
    requestSourceAudio(cacheService, context, getTrackIndex());
}

std::wstring FileMovieLoad::getDisplayName() const
{
    return file.path.empty() ? EffectBase::getDisplayName() : fileNameOf(file.path);
}

std::shared_ptr<::Media::WaveformBuffer> FileMovieLoad::getWaveform() const
{
    const MediaInfo info = getMediaInfo();
    // There is no waveform without the cache, with stale information, or when the file has no
    // audio.
    if (!cacheService || info.changeCount != getMediaChangeCount() || !info.hasAudio) {
        return nullptr;
    }
    return cacheService->getWaveformCache().getWaveform(file.path, getTrackIndex());
}

float FileMovieLoad::getWaveformPosition(const Render::RenderContext& context) const
{
    // The play time in seconds is scaled by 128, so 2.5 seconds gives 320.
    return static_cast<float>(getAudioPlayTime(context) * 128.0);
}

bool FileMovieLoad::isDropFileSupported(const std::wstring& path) const
{
    // findFilterIndex returning 0 means no pattern of this effect's filter matches the path.
    return System::FileName::findFilterIndex(file.filter, path) != 0;
}

void FileMovieLoad::updateItemState()
{
    const MediaInfo info = getMediaInfo();
    // With current information and 4 tracks, the item ranges over 0..3 and is shown. Otherwise its
    // maximum is 0 and it is hidden.
    const bool several = info.changeCount == getMediaChangeCount() && info.trackCount > 1;
    track.maximum = several ? info.trackCount - 1 : 0;
    track.visible = several;
}

MovieLoad::MovieLoad()
    : FileMovieLoad(effectName, MediaVideoAudio, MediaFileKind::video, getMediaFileFilter(MediaFileKind::video)),
      yuv(items, L"YUV", yuvSpaceNames())
{
    // 音声付き is internal state mirrored from the file and is never shown.
    withAudio.visible = false;
}

EffectBase::ImagePtr MovieLoad::inputVideo(Render::RenderContext& context)
{
    // When updateMediaInfo fails there is no picture and nothing is read from the cache.
    if (!cacheService || !updateMediaInfo()) {
        return nullptr;
    }
    std::shared_ptr<::Media::ImageBuffer> image;
    // The frame may still be loading: no waiting with the GPU held.
    Gpu::ContextLock::releasedDuring([&] {
        image = cacheService->getImageCache().getMovieFrame(file.path, getTrackIndex(), getVideoPlayTime(context));
    });
    // The YUV item's space and range are handed to makeResourceBuffer together with the frame.
    const int setting[2] = {yuv.space, yuv.range};
    return Cache::makeResourceBuffer(image, setting);
}

void MovieLoad::preInputVideo(Render::RenderContext& context)
{
    if (cacheService && updateMediaInfo()) {
        cacheService->getImageCache().requestMovieFrame(file.path, getTrackIndex(), getVideoPlayTime(context));
    }
}

int MovieLoad::getTrackNum(int selector) const
{
    // Selector 0 gives the 音声付き value, or 0 without a file. Selector 1 opens the file through the
    // input service and gives its audio track count, at least 1 when it has audio. Any other
    // selector gives 0.
    if (selector == 0) {
        return file.path.empty() ? 0 : withAudio.value;
    }
    if (selector != 1) {
        return 0;
    }
    auto* service = System::Singleton<Plugin::InputService>::find();
    const std::shared_ptr<Plugin::InputFile> opened =
        service ? service->getInputFile(file.path, Plugin::MediaType::video) : nullptr;
    return opened && opened->hasAudio() ? std::max(opened->audioTrackNum, 1) : 0;
}

void MovieLoad::updateWithAudio()
{
    const MediaInfo info = getMediaInfo();
    // The value is 1 only while the information is current and the file has audio.
    withAudio.value = info.changeCount == getMediaChangeCount() && info.hasAudio ? 1 : 0;
}

bool MovieLoad::procItemEvent(const ItemEvent& event)
{
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    switch (event.type) {
    case ItemEvent::ItemChanged: {
        // Speed changes fit the object's length to the new speed and skip the reload.
        if (changed && *changed == &speed) {
            return fitLengthToSpeed(event);
        }
        if (changed && *changed == &track) {
            // Dropping the information first makes updateMediaInfo read it again for the new
            // track. Without a file the change reports unhandled.
            forgetMediaInfo();
            return !file.path.empty() && updateMediaInfo();
        }
        // Any other change reloads the file. When an edit scope is present, it is flagged so the
        // setting panels are rebuilt and the time, colour and text windows are refreshed.
        if (event.scope) {
            event.scope->settingPanelsRebuild = true;
            event.scope->timeWindowRefresh = true;
            event.scope->colorWindowRefresh = true;
            event.scope->textWindowRefresh = true;
        }
        const bool result = reloadFile(event);
        // Runs after the reload so 音声付き follows the newly read information, even when the reload
        // fails.
        updateWithAudio();
        return result;
    }
    case ItemEvent::FileGiven: {
        const auto* path = std::get_if<std::wstring>(&event.argument);
        const bool result = path && setFile(event, *path);
        updateWithAudio();
        return result;
    }
    case ItemEvent::AudioSeparated: {
        forgetMediaInfo();
        updateMediaInfo();
        // The information is re-read first. When the argument is an int, it becomes the chosen
        // track, and the event always reports handled.
        if (const int* index = std::get_if<int>(&event.argument)) {
            track.value = *index;
        }
        return true;
    }
    default:
        return procCommonEvent(event);
    }
}

AudioLoad::AudioLoad()
    : FileMovieLoad(effectName, MediaAudio, MediaFileKind::audio, getMediaFileFilter(MediaFileKind::audio))
{
}

bool AudioLoad::procItemEvent(const ItemEvent& event)
{
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    switch (event.type) {
    case ItemEvent::ItemChanged:
        if (changed && *changed == &speed) {
            return fitLengthToSpeed(event);
        }
        if (changed && *changed == &track) {
            forgetMediaInfo();
            return !file.path.empty() && updateMediaInfo();
        }
        // Unlike MovieLoad, no windows are flagged for refresh and there is no 音声付き item to
        // update.
        return reloadFile(event);
    case ItemEvent::FileGiven: {
        const auto* path = std::get_if<std::wstring>(&event.argument);
        return path && setFile(event, *path);
    }
    default:
        return procCommonEvent(event);
    }
}

bool AudioLoad::openFileItemControl(SettingPanel& panel)
{
    return installInformationHook(panel, file);
}

} // namespace Effect
