#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Edit {
class Object;
}

namespace Effect {

class EffectBase;

// What the media inputs' item events need of the edit layer above them, installed at start-up.
// A missing hook does nothing (no undo record, no message, no scene name). UI thread.
struct MediaEditHooks {
    // An error shown once the current edit scope has closed.
    std::function<void(const std::wstring& text)> postError;
    std::function<void(const std::shared_ptr<Edit::Object>& object)> pushObjectUpdate;
    std::function<void(const std::shared_ptr<EffectBase>& effect)> pushEffectUpdate;
    std::function<std::wstring(int scene)> getSceneName;
    // The "Edit" setting "FixedMovieTimeRange": trimming keeps a play range.
    std::function<bool()> isMovieTimeRangeFixed;
    // When the effect is in the focused object's chain: opens an edit scope with the focused
    // object marked changed, opens the undo group, pushes the effect's undo record, runs the change
    // and closes the scope. False, changing nothing, otherwise.
    std::function<bool(const EffectBase& effect, const std::function<void()>& change)> updateFocusedEffect;
};

MediaEditHooks& getMediaEditHooks();

} // namespace Effect
