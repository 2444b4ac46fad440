/*
 * Builds the text shown as a movie input's media information and passes it to a shared tooltip
 * callback. getMediaInfoText describes either a source scene or the file, which it reads through
 * the input service; showMediaInfo hands that text to whatever setToolTip last stored.
 */
#include "effect/InputMovieEffect.h"

#include "cache/CacheKey.h"
#include "edit/FrameRate.h"
#include "edit/Scene.h"
#include "effect/EffectItemFile.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "system/Singleton.h"
#include "system/Text.h"

namespace Effect {

namespace {

// Shared by every InputMovieEffect; empty until setToolTip is called.
std::function<void(const std::wstring& text)> toolTip;

// An unknown code gives an empty name, which leaves that part of the line blank.
const wchar_t* pixelFormatName(int format)
{
    switch (format) {
    case 10:
        return L"RGBA64bit(HF64)";
    case 11:
        return L"RGBA64bit(PA64)";
    case 13:
        return L"YC48";
    case 87:
        return L"RGB32bit";
    case 88:
        return L"RGB24bit";
    case 107:
        return L"YUY2";
    default:
        return L"";
    }
}

const wchar_t* sampleFormatName(int formatTag)
{
    switch (formatTag) {
    case 1:
        return L"PCM";
    case 3:
        return L"PCM(float)";
    default:
        return L"";
    }
}

std::wstring describe(const std::wstring& path, const Plugin::InputFile& file, int wantedMedia)
{
    double duration = 0.0;
    // Example: 480000 samples at a sampleRate of 48000 give 10 seconds when wantedMedia is 2;
    // otherwise 300 frames at rate 30 and scale 1 give 300 * 1 / 30 = 10 seconds. A zero rate
    // leaves 0.
    if (wantedMedia == 2) {
        duration = file.sampleRate > 0 ? static_cast<double>(file.sampleNum) / file.sampleRate : 0.0;
    } else if (file.rate > 0) {
        duration = static_cast<double>(file.frameNum) * file.scale / file.rate;
    }
    std::wstring text = path + L"\nTotalTime: " + System::formatTimeSecond(duration) + L"\n";
    if (file.hasVideo()) {
        text += L"Video: " + std::to_wstring(file.width) + L" x " + std::to_wstring(file.height) + L" / " +
                System::toNumberString(Edit::frameRateToDouble(file.rate, file.scale)) + L"fps / " +
                pixelFormatName(file.format) + L"\n";
    }
    if (file.hasAudio()) {
        text += L"Audio: " + System::toNumberString(file.sampleRate / 1000.0) + L"khz / " +
                std::to_wstring(file.channels) + L"ch / " + sampleFormatName(file.formatTag) +
                std::to_wstring(file.bitsPerSample) + L"bit\n";
    }
    if (file.plugin) {
        text += L"Plugin: " + file.plugin->name;
    }
    return text;
}

} // namespace

std::optional<std::wstring> InputMovieEffect::getMediaInfoText() const
{
    if (const int number = getSourceScene(); number >= 0) {
        // A source scene number of 0 finds no scene and gives no text.
        const std::optional<Cache::SceneSource> source = number != 0 ? Cache::findScene(number) : std::nullopt;
        if (!source || !source->scene) {
            return std::nullopt;
        }
        return source->scene->getInfoText();
    }
    if (fileItem == nullptr || fileItem->path.empty()) {
        return std::nullopt;
    }
    auto* service = System::Singleton<Plugin::InputService>::instance;
    const std::shared_ptr<Plugin::InputFile> file =
        service ? service->getInputFile(fileItem->path, static_cast<Plugin::MediaType>(wantedMedia)) : nullptr;
    // A file the input service cannot open still shows its path alone.
    return file ? describe(fileItem->path, *file, wantedMedia) : fileItem->path;
}

bool InputMovieEffect::showMediaInfo()
{
    const std::optional<std::wstring> text = getMediaInfoText();
    if (!text) {
        return false;
    }
    // Returns true whenever there is text, even when no tooltip callback is set.
    if (toolTip) {
        toolTip(*text);
    }
    return true;
}

void InputMovieEffect::setToolTip(std::function<void(const std::wstring& text)> show)
{
    toolTip = std::move(show);
}

} // namespace Effect
