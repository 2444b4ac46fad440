/*
 * Connects the media input effects and the edit service both ways. InputPluginProbe answers the
 * edit service's questions about a dropped file through the input plug-ins; ServiceMediaEdit,
 * holding a reference to the edit service, forwards the effects' errors, undo entries, scene names
 * and focused-effect edits to it. installMediaInputHooks sets both, and removeMediaInputHooks
 * clears only the effect-side seam, which must happen while the edit service still lives.
 */
#include "app/MediaInputHooks.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/input/MediaEdit.h"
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
        // No current scene or no focus object gives a pair of nulls.
        return {};
    }
    const std::shared_ptr<Edit::Object>& object = scene->editState.focusObject;
    // Matched by address, so only this very effect instance on the focused object counts.
    const auto found = std::find_if(object->effects.begin(), object->effects.end(),
                                    [&effect](const auto& member) { return member.get() == &effect; });
    return found == object->effects.end() ? std::pair{nullptr, nullptr} : std::pair{object, *found};
}

// A scene made from a dropped file takes the file's size and rates.
class InputPluginProbe : public Edit::MediaProbe {
public:
    std::optional<Edit::MediaInfo> getMediaInfo(const std::wstring& path) override
    {
        auto* input = System::Singleton<Plugin::InputService>::find();
        // No input service or no file opened for the path gives nullopt.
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

// The media inputs' edits go to the edit service's undo, errors and current scene.
class ServiceMediaEdit : public Effect::MediaEdit {
public:
    explicit ServiceMediaEdit(Edit::EditService& edit) : edit_(edit) {}

    void postError(const std::wstring& text) override { edit_.getHooks().postError(text.c_str()); }
    void pushObjectUpdate(const std::shared_ptr<Edit::Object>& object) override
    {
        edit_.getHooks().getUndo().pushObjectUpdate(object);
    }
    void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect) override
    {
        edit_.getHooks().getUndo().pushEffectUpdate(effect);
    }
    std::wstring getSceneName(int scene) override { return edit_.getSceneName(scene); }
    // Any nonzero setting counts as fixed.
    bool isMovieTimeRangeFixed() override { return edit_.settings.fixedMovieTimeRange != 0; }
    bool updateFocusedEffect(const Effect::EffectBase& effect, const std::function<void()>& change) override
    {
        // When the effect is not on the focused object, no scope is opened, nothing is pushed and
        // change never runs.
        const auto [object, member] = findFocusedEffect(edit_, effect);
        if (!member) {
            return false;
        }
        Edit::UpdateSection scope = edit_.createUpdateSection();
        scope.contentChanged = true;
        scope.timeWindowRefresh = true;
        scope.effectStatesChanged = true;
        scope.target = object;
        // The undo entry is pushed before change runs; the scope's refreshes follow when it closes
        // on return.
        scope.beginUndo();
        edit_.getHooks().getUndo().pushEffectUpdate(member);
        change();
        return true;
    }

private:
    Edit::EditService& edit_;
};

} // namespace

void installMediaInputHooks(Edit::EditService& edit)
{
    edit.getHooks().setMediaProbe(std::make_unique<InputPluginProbe>());
    Effect::MediaEdit::seam().install(std::make_unique<ServiceMediaEdit>(edit));
}

void removeMediaInputHooks()
{
    // Installing null clears the seam; the probe stays set on the edit service's hooks.
    Effect::MediaEdit::seam().install(nullptr);
}

} // namespace App
