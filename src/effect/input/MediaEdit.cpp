#include "effect/input/MediaEdit.h"

#include "system/Log.h"

namespace Effect {

namespace {

std::unique_ptr<MediaEdit>& installed()
{
    static std::unique_ptr<MediaEdit> edit = std::make_unique<MediaEdit>();
    return edit;
}

} // namespace

void MediaEdit::postError(const std::wstring& text)
{
    System::Log::warnW("Effect::MediaEdit", L"no edit service installed to show: %s", text.c_str());
}

bool MediaEdit::updateFocusedEffect(const EffectBase&, const std::function<void()>&)
{
    if (!warnedUpdate_) {
        warnedUpdate_ = true;
        System::Log::warn("Effect::MediaEdit", "no edit service installed: the effect's change is not made");
    }
    return false;
}

std::unique_ptr<MediaEdit> MediaEdit::install(std::unique_ptr<MediaEdit> edit)
{
    std::unique_ptr<MediaEdit> previous = std::move(installed());
    installed() = edit ? std::move(edit) : std::make_unique<MediaEdit>();
    return previous;
}

MediaEdit& MediaEdit::get()
{
    return *installed();
}

} // namespace Effect
