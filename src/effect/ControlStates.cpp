/*
 * Stores each control's results under one mutex, so the scene walk's writes and object tasks'
 * reads never overlap. Views enter the map as raw pointers while their owning pointers pile up in
 * kept, which nothing here clears, so a replaced view stays alive. Gains are copied in and copied
 * out.
 */
#include "effect/ControlStates.h"

namespace Effect {

void ControlStates::setView(const Edit::Object* control, std::shared_ptr<const ViewControl> state)
{
    const std::lock_guard lock(mutex);
    views[control] = state.get();
    kept.push_back(std::move(state));
}

const ViewControl* ControlStates::findView(const Edit::Object* control) const
{
    const std::lock_guard lock(mutex);
    const auto found = views.find(control);
    return found == views.end() ? nullptr : found->second;
}

void ControlStates::setGains(const Edit::Object* control, const AudioGains& value)
{
    const std::lock_guard lock(mutex);
    gains[control] = value;
}

std::optional<AudioGains> ControlStates::findGains(const Edit::Object* control) const
{
    const std::lock_guard lock(mutex);
    const auto found = gains.find(control);
    if (found == gains.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace Effect
