#pragma once

#include "system/Seam.h"

#include <functional>
#include <memory>
#include <string>

namespace Edit {
class Object;
}

namespace Effect {

class EffectBase;

// What the media inputs' item events need of the edit service above them, installed as an object
// at start-up. The default has no edit service: an error is logged instead of shown, nothing is
// recorded for undo, scenes have no names, the play range is not fixed, and a change of the focused
// effect is refused (a warning logged once). UI thread.
class MediaEdit {
public:
    virtual ~MediaEdit() = default;

    // An error shown once the current edit scope has closed.
    virtual void postError(const std::wstring& text);
    virtual void pushObjectUpdate(const std::shared_ptr<Edit::Object>& /*object*/) {}
    virtual void pushEffectUpdate(const std::shared_ptr<EffectBase>& /*effect*/) {}
    // Empty when the scene has no name.
    virtual std::wstring getSceneName(int /*scene*/) { return {}; }
    // The "Edit" setting "FixedMovieTimeRange": trimming keeps a play range.
    virtual bool isMovieTimeRangeFixed() { return false; }
    // When the effect is in the focused object's chain: opens an edit scope with the focused
    // object marked changed, opens the undo group, pushes the effect's undo record, runs the change
    // and closes the scope. False, changing nothing, otherwise.
    virtual bool updateFocusedEffect(const EffectBase& effect, const std::function<void()>& change);

    // Null restores the default.
    static System::Seam<std::unique_ptr<MediaEdit>>& seam();
    static MediaEdit& get();

private:
    // The default warns once after each install.
    std::atomic<uint64_t> warnedAt_{UINT64_MAX};
};

} // namespace Effect
