#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/EffectLookup.h"
#include "edit/LayerObjectManager.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/SvgDocument.h"
#include "system/FileName.h"

// Dropped files: objects on the timeline and the preview, a scene of its size on the scene list.
namespace Edit::EditCommand {

namespace {

constexpr wchar_t unsupportedFile[] = L"このファイルには対応していません";

// The new object's input effect is handed the file inside the creating scope, so it loads it
// and the object takes the file's length in the same undo step.
void createObjectFromFile(const std::wstring& effectName, const std::wstring& path, int layer, int frame)
{
    createObject(effectName, layer, frame, [&path](const std::shared_ptr<Object>& object, UpdateSection& section) {
        section.getScene().updateLayerObjects();
        if (!object->effects.empty() && object->effects.front()->kind == Effect::EffectBase::KindInput) {
            const auto& effect = object->effects.front();
            effect->procItemEvent({Effect::ItemEvent::FileGiven, &section, object.get(), effect, path});
        }
    });
}

} // namespace

bool isAliasFile(const std::wstring& path)
{
    // The extension comes lower-cased: "X.OBJECT" is an alias as much as "x.object".
    const std::wstring extension = System::FileName::getExtension(path);
    return extension == L"object" || extension == L"effect";
}

bool canCreateObjectFromFile(const std::wstring& path)
{
    return isAliasFile(path) || EffectLookup::get().isInputFile(path);
}

bool createObjectsFromFiles(const std::vector<std::wstring>& files, int layer, int frame)
{
    for (const std::wstring& path : files) {
        // Files past the last layer there can be are left out.
        if (layer > LayerObjectManager::maxLayer) {
            return false;
        }
        if (isAliasFile(path)) {
            loadObjectAlias(path, layer++, frame);
            continue;
        }
        const std::wstring effectName = EffectLookup::get().getInputEffectName(path);
        if (effectName.empty()) {
            CommandScope::getEditService().getHooks().postError(unsupportedFile);
            return false;
        }
        createObjectFromFile(effectName, path, layer++, frame);
    }
    return true;
}

bool createSceneFromFile(const std::wstring& path)
{
    EditService& edit = CommandScope::getEditService();
    const std::wstring effectName = EffectLookup::get().getInputEffectName(path);
    if (effectName.empty()) {
        edit.getHooks().postError(unsupportedFile);
        return false;
    }
    const Scene& current = *edit.getCurrentScene();
    SceneSettings settings{{}, 32, 32, 1, 1, current.audioRate};
    if (Media::SvgDocument::canLoadFile(path)) {
        settings.width = 256;
        settings.height = 256;
    } else {
        const auto media = edit.getHooks().getMediaProbe().getMediaInfo(path);
        if (!media) {
            edit.getHooks().postError(unsupportedFile);
            return false;
        }
        // Scene sizes and rates must stay positive: a reader's zero keeps the default.
        const auto positive = [](int value, int fallback) { return value > 0 ? value : fallback; };
        if (media->hasVideo) {
            settings.width = positive(media->width, settings.width);
            settings.height = positive(media->height, settings.height);
            settings.rate = positive(media->rate, settings.rate);
            settings.scale = positive(media->scale, settings.scale);
        }
        if (media->hasAudio) {
            settings.audioRate = positive(media->audioRate, settings.audioRate);
        }
    }
    settings.name = System::FileName::getTitle(System::FileName::makeExpandedPath(path));
    if (!edit.getSceneCommands().createScene(settings)) {
        return false;
    }
    createObjectFromFile(effectName, path, 0, 0);
    return true;
}

} // namespace Edit::EditCommand
