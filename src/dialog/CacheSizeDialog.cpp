/*
 * Builds one integer field each for the five cache sizes, the file-handle limit and the playback
 * buffer time, each starting at its current value, runs the dialog, and writes the fields back
 * only when it is confirmed. The ceilings come from the setting service: the installed memory for
 * the four memory caches and the video memory for the VRAM cache.
 */
#include "dialog/CacheSizeDialog.h"

#include "cache/CacheService.h"
#include "dialog/DialogItemNumber.h"
#include "plugin/input/InputService.h"
#include "render/PlaybackService.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

namespace Dialog {

bool CacheSizeDialog::show()
{
    Cache::CacheService* const caches = System::Singleton<Cache::CacheService>::find();
    Plugin::InputService* const input = System::Singleton<Plugin::InputService>::find();
    Setting::SettingService* const setting = System::Singleton<Setting::SettingService>::find();
    // All three services are needed before any field is built, so nothing is shown without them.
    if (caches == nullptr || input == nullptr || setting == nullptr) {
        return false;
    }
    const int memory = setting->system.installedMemoryMb;
    Cache::ImageCache& image = caches->getImageCache();
    Cache::AudioCache& audio = caches->getAudioCache();
    Cache::WaveformCache& waveform = caches->getWaveformCache();
    Cache::ModelCache& model = caches->getModelCache();
    Cache::VramCache& vram = caches->getVramCache();
    DialogItemInteger* const imageSize =
        addItemInteger(L"画像キャッシュサイズ [MB]", image.getCacheSize(), 100, memory);
    DialogItemInteger* const audioSize = addItemInteger(L"音声キャッシュサイズ [MB]", audio.getCacheSize(), 10, memory);
    DialogItemInteger* const waveformSize =
        addItemInteger(L"音声波形キャッシュサイズ [MB]", waveform.getCacheSize(), 10, memory);
    DialogItemInteger* const modelSize =
        addItemInteger(L"モデルデータキャッシュサイズ [MB]", model.getCacheSize(), 10, memory);
    DialogItemInteger* const vramSize =
        addItemInteger(L"VRAMデータキャッシュサイズ [MB]", vram.getCacheSize(), 0, setting->system.videoMemoryMb);
    DialogItemInteger* const fileHandles =
        addItemInteger(L"ファイルハンドルキャッシュ数", input->getFileHandleMax(), 5, 200);
    DialogItemInteger* const bufferTime =
        addItemInteger(L"プレビュー再生のバッファリング時間 [ms]", player_.bufferTimeMs, 100, 30000);
    // A false result returns here, before any setter runs, leaving every size, the handle limit
    // and the buffer time as they were.
    if (!create(0, nullptr)) {
        return false;
    }
    image.setCacheSize(imageSize->value);
    audio.setCacheSize(audioSize->value);
    waveform.setCacheSize(waveformSize->value);
    model.setCacheSize(modelSize->value);
    vram.setCacheSize(vramSize->value);
    input->setFileHandleMax(fileHandles->value);
    player_.bufferTimeMs = bufferTime->value;
    return true;
}

} // namespace Dialog
