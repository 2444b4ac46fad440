/*
 * Defines the script-control filter, whose code is the text of its own item rather than a shared
 * script file. The constructor builds a common resource that names the default engine. filterVideo
 * hands the item's text, converted to UTF-8, to the base runner.
 */
#include "effect/script/ScriptEdit.h"

#include "media/ResourceBuffer.h"
#include "system/Text.h"

namespace Effect {

const wchar_t ScriptEdit::effectName[] = L"スクリプト制御";

ScriptEdit::ScriptEdit() : ScriptEffect(effectName, KindFilter, MediaVideo), script(items, L"スクリプト", {})
{
    category = L"アニメーション効果";
    ScriptEdit::createCommonResource();
}

void ScriptEdit::createCommonResource()
{
    ScriptEffect::createCommonResource();
    auto& resource = *getCommonResource();
    resource.name = effectName;
    resource.engine = defaultEngine;
}

// Empty: the instance keeps the resource its own constructor made and keeps its own items.
void ScriptEdit::shareResource(const EffectBase&) {}

EffectBase::ImagePtr ScriptEdit::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (script.text.empty()) {
        return image;
    }
    return runScript("Effect::ScriptEdit::filterVideo", context, std::move(image), System::wideToUtf8(script.text));
}

} // namespace Effect
