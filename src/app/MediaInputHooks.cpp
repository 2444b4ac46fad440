#include "app/MediaInputHooks.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/input/MediaEditHooks.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "system/Singleton.h"

#include <algorithm>
#include <optional>

namespace App {

namespace {

// The focused object's effect that is this one, with its object, or nothing.
std::pair<std::shared_ptr<Edit::Object>, std::shared_ptr<Effect::EffectBase>>
findFocusedEffect(Edit::EditService& edit, const Effect::EffectBase& effect)
{
    const std::shared_ptr<Edit::Scene>& scene = edit.getCurrentScene();
    if (!scene || !scene->editState.focusObject) {
        return {};
    }
    const std::shared_ptr<Edit::Object>& object = scene->editState.focusObject;
    const auto found = std::find_if(object->effects.begin(), object->effects.end(),
                                    [&effect](const auto& member) { return member.get() == &effect; });
    return found == object->effects.end() ? std::pair{nullptr, nullptr} : std::pair{object, *found};
}

// A scene made from a dropped file takes the file's size and rates.
class InputPluginProbe : public Edit::MediaProbe {
public:
    std::optional<Edit::MediaInfo> getMediaInfo(const std::wstring& path) override
    {
        auto* input = System::Singleton<Plugin::InputService>::instance;
        const auto file = input != nullptr ? input->getMediaFile(path) : nullptr;
        if (!file) {
            return std::nullopt;
        }
        Edit::MediaInfo info;
        info.hasVideo = file->hasVideo();
        info.width = file->width;
        info.height = file->height;
        info.rate = file->rate;
        info.scale = file->scale;
        info.hasAudio = file->hasAudio();
        info.audioRate = file->sampleRate;
        return info;
    }
};

} // namespace

void installMediaInputHooks(Edit::EditService& edit)
{
    edit.setMediaProbe(std::make_unique<InputPluginProbe>());
    Effect::MediaEditHooks& hooks = Effect::getMediaEditHooks();
    hooks.postError = [&edit](const std::wstring& text) { edit.postError(text.c_str()); };
    hooks.pushObjectUpdate = [&edit](const std::shared_ptr<Edit::Object>& object) {
        edit.getUndo().pushObjectUpdate(object);
    };
    hooks.pushEffectUpdate = [&edit](const std::shared_ptr<Effect::EffectBase>& effect) {
        edit.getUndo().pushEffectUpdate(effect);
    };
    hooks.getSceneName = [&edit](int scene) { return edit.getSceneName(scene); };
    hooks.isMovieTimeRangeFixed = [&edit] { return edit.settings.fixedMovieTimeRange != 0; };
    hooks.updateFocusedEffect = [&edit](const Effect::EffectBase& effect, const std::function<void()>& change) {
        const auto [object, member] = findFocusedEffect(edit, effect);
        if (!member) {
            return false;
        }
        Edit::UpdateSection scope = edit.createUpdateSection();
        scope.contentChanged = true;
        scope.timeWindowRefresh = true;
        scope.effectStatesChanged = true;
        scope.target = object;
        scope.beginUndo();
        edit.getUndo().pushEffectUpdate(member);
        change();
        return true;
    };
}

void removeMediaInputHooks()
{
    Effect::getMediaEditHooks() = {};
}

} // namespace App
