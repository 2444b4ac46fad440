/*
 * Turns sound into a picture. `preInputVideo` asks for audio ahead of the frame, either from the
 * chosen file through the movie-input cache or from the current scene into `context.preInput`.
 * `inputVideo` then reads that audio and passes it to `draw`. `draw` takes one of two paths: the
 * waveform path mixes the audio to float mono samples, and the spectrum path analyzes it into
 * bands. Both paths build a `Constants` block and call `drawValues`, which uploads the values as a
 * one-row float texture and runs a shared pixel shader into a new image. All instances share the
 * shaders and the constant buffer through one `CommonResource`, and without it nothing is drawn.
 */
#include "effect/input/WaveImageInput.h"

#include "effect/input/MediaEdit.h"
#include "effect/input/MovieLoad.h"
#include "gpu/Format.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/RawAudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/input/InputService.h"
#include "render/context/RenderContext.h"
#include "render/context/SceneRenders.h"
#include "resource/ResourceService.h"
#include "shaders/WaveImage_mirroredSpectrum_ps.h"
#include "shaders/WaveImage_spectrum_ps.h"
#include "shaders/WaveImage_waveform_ps.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// The block must match the shader's cbuffer byte for byte: 16 bytes of colour, 8 of size, 8 of
// res, 8 of pad, then 4 each for vol and unused, which is 48.
static_assert(sizeof(WaveImageInput::Constants) == 48);

// Linear and clamped, as the sample rows are read.
constexpr size_t clampSampler = 1;

// The item's whole value at the context, at least 1.
int pixelsOf(const EffectItemNumber& item, const Render::RenderContext& context)
{
    // Rounds, then floors at 1 so the output texture never has a zero or negative side: 0.4 rounds
    // to 0 and becomes 1, and -20 also becomes 1.
    return std::max(static_cast<int>(std::lround(item.getValue(context))), 1);
}

// A setting of 1..limit, else the limit.
int orLimit(int value, int limit)
{
    // 0 means automatic and becomes the limit: orLimit(0, 400) = 400, orLimit(500, 400) = 400,
    // orLimit(120, 400) = 120.
    return value >= 1 && value <= limit ? value : limit;
}

} // namespace

// Loads the three shaders from embedded bytecode and creates an empty constant buffer of
// `sizeof(Constants)`; `drawValues` writes it before each draw.
WaveImageInput::CommonResource::CommonResource()
{
    waveform.loadFromMemory(WaveImage_waveform_ps);
    spectrum.loadFromMemory(WaveImage_spectrum_ps);
    mirroredSpectrum.loadFromMemory(WaveImage_mirroredSpectrum_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}

WaveImageInput::CommonResource::~CommonResource() = default;

// Members are initialized in their declaration order, whatever the order of this list, so the item
// list follows the header's member order.
WaveImageInput::WaveImageInput()
    : EffectBase(effectName, KindInput, MediaVideo),
      InputMovieEffect(MediaFileKind::audio, &position, &speed, &file, nullptr),
      position(items, L"再生位置", 0, 0, 20000, 0.001),
      file(items, L"ファイル", getMediaFileFilter(MediaFileKind::audio), L""),
      presets(
          items, L"波形のプリセット", [this](Component::EffectItemButtonControl&) { showPresetMenu(); }, 0.0f, 0.333f)
{
    target = TargetVideo;
    // Both changes reach `procItemEvent`: `speed` goes to `fitLengthToSpeed` and `file` goes to
    // `reloadFile`.
    speed.notifyChange = true;
    file.notifyChange = true;
    file.emptyText = L"現在のシーンの音声";
    // A zero shows as "---"; for the two resolutions, the draw code treats zero as "use the
    // picture size".
    for (EffectItemInteger* automatic : {&resolutionX, &resolutionY, &spaceX, &spaceY}) {
        automatic->zeroText = L"---";
    }
    initPlayPositionItem();
    category = L"カスタムオブジェクト";
}

void WaveImageInput::preInputVideo(Render::RenderContext& context)
{
    // With a file, the request goes to the source cache and `preInput` is left alone, because
    // `inputVideo` then reads the file directly.
    if (!file.path.empty()) {
        requestSourceAudio(cacheService, context, context.getAudioSampleRange(), 0);
        return;
    }
    // The returned request is kept in `preInput`; `inputVideo` casts it back to a
    // `SceneAudioBuffer` and waits on it.
    if (context.scene) {
        context.preInput = Render::SceneRenders::get().requestSceneAudio(*context.scene, context.frame);
    }
}

std::unique_ptr<::Media::AudioBuffer> WaveImageInput::readFileAudio(const Render::RenderContext& context)
{
    return readSourceAudio(cacheService, context, context.getAudioSampleRange(), 0);
}

EffectBase::ImagePtr WaveImageInput::inputVideo(Render::RenderContext& context)
{
    // Without the shared shaders and buffer there is nothing to draw with.
    if (!resource) {
        return nullptr;
    }
    if (!file.path.empty()) {
        const std::unique_ptr<::Media::AudioBuffer> block = readFileAudio(context);
        // A missing block, or one with no samples (for example past the file's end), gives no
        // image.
        return block && block->sampleCount > 0 ? draw(context, *block) : nullptr;
    }
    // Null when `preInputVideo` stored no scene audio, for example when the context had no scene.
    const auto* scene = dynamic_cast<const Render::SceneAudioBuffer*>(context.preInput.get());
    if (!scene) {
        return nullptr;
    }
    // The scene audio is produced elsewhere, so its sample count is read only after the request
    // has finished.
    scene->wait();
    return scene->sampleCount > 0 ? draw(context, *scene) : nullptr;
}

EffectBase::ImagePtr WaveImageInput::draw(const Render::RenderContext& context, const ::Media::AudioBuffer& block)
{
    return spectrum.value ? drawSpectrum(context, block) : drawWaveform(context, block);
}

WaveImageInput::Constants WaveImageInput::waveformConstants(const Render::RenderContext& context, int w, int h,
                                                            int count) const
{
    const ::Media::RGBF rgb = color.getColor(context);
    // With resolutionX 0 there is one column per pixel; otherwise at most one column per sample.
    // For example, resolutionX 100 with 1600 samples gives 100, and resolutionX 100 with 40
    // samples gives 40.
    const int columns = resolutionX.value > 0 ? std::min(resolutionX.value, count) : w;
    return {{rgb.r, rgb.g, rgb.b, 1.0f},
            {w, h},
            {columns, orLimit(resolutionY.value, h)},
            {static_cast<float>(100 - spaceX.value) * 0.005f, static_cast<float>(100 - spaceY.value) * 0.005f},
            static_cast<float>(volume.getValue(context) / 100.0 * 0.25),
            0.0f};
}

WaveImageInput::Constants WaveImageInput::spectrumConstants(const Render::RenderContext& context, int w, int h,
                                                            int count) const
{
    const ::Media::RGBF rgb = color.getColor(context);
    return {{rgb.r, rgb.g, rgb.b, 1.0f},
            {w, h},
            {count, orLimit(resolutionY.value, h)},
            {static_cast<float>(100 - spaceX.value) * 0.005f, static_cast<float>(100 - spaceY.value) * 0.005f},
            static_cast<float>(volume.getValue(context) / 100.0 / 8192.0),
            0.0f};
}

EffectBase::ImagePtr WaveImageInput::drawWaveform(const Render::RenderContext& context,
                                                  const ::Media::AudioBuffer& block)
{
    // One channel, the sum of both.
    ::Media::RawAudioBuffer mono;
    // `drawValues` reads the converted data as floats, so the target must be 32-bit, one channel,
    // four bytes a frame.
    mono.formatTag = 3;
    mono.bitsPerSample = 32;
    mono.channels = 1;
    mono.blockAlign = 4;
    block.convertTo(mono);
    // Capped at `maxValues`: a block of 48000 samples draws only its first 8000.
    const int count = static_cast<int>(std::min<uint32_t>(mono.sampleCount, maxValues));
    if (count <= 0) {
        return nullptr;
    }
    const int w = pixelsOf(width, context);
    const int h = pixelsOf(height, context);
    return drawValues(resource->waveform, waveformConstants(context, w, h, count),
                      static_cast<const float*>(mono.data.data()), count, w, h);
}

EffectBase::ImagePtr WaveImageInput::drawSpectrum(const Render::RenderContext& context,
                                                  const ::Media::AudioBuffer& block)
{
    const int w = pixelsOf(width, context);
    const int h = pixelsOf(height, context);
    // The band count follows the resolution or, when it is 0, the width: resolutionX 0 with w 800
    // asks for 800 bands.
    const std::vector<float> bands = ::Media::analyzeAudioSpectrum(block, orLimit(resolutionX.value, w));
    const int count = std::min(static_cast<int>(bands.size()), maxValues);
    if (count <= 0) {
        return nullptr;
    }
    // Mirroring changes only the spectrum shader; the waveform path ignores `mirror`.
    return drawValues(mirror.value ? resource->mirroredSpectrum : resource->spectrum,
                      spectrumConstants(context, w, h, count), bands.data(), count, w, h);
}

EffectBase::ImagePtr WaveImageInput::drawValues(::Media::PixelShader& shader, const Constants& constants,
                                                const float* values, int count, int w, int h)
{
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    // Checked only in debug builds; the draw below uses the device without taking the lock itself.
    assert(service.lockedByThisThread() && "inputs draw under the GPU lock");
    ::Media::ResourceBuffer samples(static_cast<uint32_t>(count), 1, static_cast<int>(Gpu::Format::R32_FLOAT));
    samples.createTexture2D(values);
    auto result = std::make_unique<::Media::ResourceBuffer>(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    ::Media::writeConstants(*resource->constants, constants);
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(clampSampler));
    shader.draw(*result, samples, resource->constants.get(), nullptr);
    return result;
}

bool WaveImageInput::procItemEvent(const ItemEvent& event)
{
    // Null when the event carries no item pointer.
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    switch (event.type) {
    case ItemEvent::ItemChanged:
        // Only `speed` and `file` notify here, so every other change reloads the file.
        if (changed && *changed == &speed) {
            return fitLengthToSpeed(event);
        }
        return reloadFile(event);
    case ItemEvent::FileGiven: {
        const auto* path = std::get_if<std::wstring>(&event.argument);
        // A file event without a path string is refused.
        return path && setFile(event, *path);
    }
    case ItemEvent::ObjectSplit:
    case ItemEvent::TimelineDragA:
    case ItemEvent::TimelineDragB:
    case ItemEvent::ShowFileInformation:
        return procCommonEvent(event);
    default:
        return false;
    }
}

bool WaveImageInput::isDropFileSupported(const std::wstring& path) const
{
    // The lookup may find no input service; the file is accepted only when an input opens it as
    // audio.
    auto* input = System::Singleton<Plugin::InputService>::find();
    return input && input->getInputFile(path, Plugin::MediaType::audio) != nullptr;
}

std::wstring WaveImageInput::getDisplayName() const
{
    const size_t slash = file.path.find_last_of(L'\\');
    if (file.path.empty()) {
        return EffectBase::getDisplayName();
    }
    // Only backslashes separate folders: "C:\a\b.wav" shows as "b.wav", and a path without a
    // backslash shows whole.
    return slash == std::wstring::npos ? file.path : file.path.substr(slash + 1);
}

bool WaveImageInput::openFileItemControl(SettingPanel& panel)
{
    return installInformationHook(panel, file);
}

std::vector<PanelMenuEntry> WaveImageInput::presetMenu()
{
    std::vector<PanelMenuEntry> entries;
    for (const BuiltinTables::WaveformPreset& preset : BuiltinTables::waveformPresets) {
        // Each entry holds a reference to the table's element and to this effect, and so depends
        // on both.
        entries.push_back({preset.label, [this, &preset] { applyPreset(preset); }});
    }
    return entries;
}

void WaveImageInput::showPresetMenu()
{
    SettingPanel::popups().showMenu(presetMenu());
}

bool WaveImageInput::applyPreset(const BuiltinTables::WaveformPreset& preset)
{
    // The six values change inside a single update; the result is whatever `updateFocusedEffect`
    // returns.
    return MediaEdit::get().updateFocusedEffect(*this, [this, &preset] {
        resolutionX.value = preset.horizontalResolution;
        resolutionY.value = preset.verticalResolution;
        spaceX.value = preset.horizontalSpace;
        spaceY.value = preset.verticalSpace;
        spectrum.value = preset.spectrum;
        mirror.value = preset.mirror;
    });
}

} // namespace Effect
