/*
 * The fallback edit service, used until one is installed: errors and refused focused-effect
 * changes only reach the log. The instance lives in a function-local static seam bound to the UI
 * thread, and get() dereferences whatever the seam holds at the time.
 */
#include "effect/input/MediaEdit.h"

#include "system/Log.h"

namespace Effect {

void MediaEdit::postError(const std::wstring& text)
{
    System::Log::warnW("Effect::MediaEdit", L"no edit service installed to show: %s", text.c_str());
}

bool MediaEdit::updateFocusedEffect(const EffectBase&, const std::function<void()>&)
{
    const uint64_t generation = seam().generation();
    // exchange stores the seam's current generation and returns the one seen before. The warning
    // is therefore logged only on the first refusal after each install. Because warnedAt_ starts
    // at UINT64_MAX, the very first call logs too.
    if (warnedAt_.exchange(generation) != generation) {
        System::Log::warn("Effect::MediaEdit", "no edit service installed: the effect's change is not made");
    }
    return false;
}

System::Seam<std::unique_ptr<MediaEdit>>& MediaEdit::seam()
{
    static System::Seam<std::unique_ptr<MediaEdit>> seam(System::SeamThread::Ui, std::make_unique<MediaEdit>());
    return seam;
}

MediaEdit& MediaEdit::get()
{
    return *seam().get();
}

} // namespace Effect
