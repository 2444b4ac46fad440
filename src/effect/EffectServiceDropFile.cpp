/*
 * Decides whether a dropped file can become an input object, and which input effect it maps to.
 * isInputFile only checks extensions and the readers' canLoadFile tests. getInputEffectName also
 * opens figures and models and, failing that, asks the input plugins for the file, so a file
 * accepted by the first can still get no name from the second.
 */
#include "effect/EffectService.h"

#include "effect/input/ModelFileLoad.h"
#include "media/ModelLoaderObj.h"
#include "media/SvgDocument.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "system/FileName.h"
#include "system/Singleton.h"

// Which input a dropped file becomes. Figures and models are opened to be sure; a broken one
// falls through to the media readers.
namespace Effect {

bool EffectService::isInputFile(const std::wstring& path)
{
    const std::wstring extension = System::FileName::getExtension(path);
    if (extension == L"txt" || Media::SvgDocument::canLoadFile(path) || Media::ModelLoaderObj::canLoadFile(path)) {
        return true;
    }
    // Without the input service, only text, figures and models count.
    const auto* inputs = System::Singleton<Plugin::InputService>::find();
    return inputs && (inputs->getVideoExtList().contains(extension) || inputs->getAudioExtList().contains(extension));
}

const wchar_t* EffectService::getInputEffectName(const std::wstring& path)
{
    if (System::FileName::getExtension(path) == L"txt") {
        return L"テキスト";
    }
    if (Media::SvgDocument::canLoadFile(path) && Media::SvgDocument::checkFile(path)) {
        return L"図形";
    }
    if (Media::ModelLoaderObj::canLoadFile(path) && loadModelFile(path, false)) {
        return L"モデルファイル";
    }
    auto* inputs = System::Singleton<Plugin::InputService>::find();
    const std::shared_ptr<Plugin::InputFile> file = inputs ? inputs->getMediaFile(path) : nullptr;
    // nullptr tells the caller that no input effect takes the file.
    if (!file) {
        return nullptr;
    }
    // At most one frame picks the first name, so a single-frame video source is listed apart from
    // a longer one.
    if (file->hasVideo()) {
        return file->frameNum <= 1 ? L"画像ファイル" : L"動画ファイル";
    }
    return file->hasAudio() ? L"音声ファイル" : nullptr;
}

} // namespace Effect
