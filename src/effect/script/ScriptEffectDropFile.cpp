/*
 * Routes file handling for script effects to their first file item, and defines the run calls of
 * the input, filter and camera script kinds. procItemEvent answers file-information and file-given
 * events. isDropFileSupported depends only on whether such an item exists. openFileItemControl
 * hooks that item's control in the setting panel. All three kinds run the shared script text
 * through runScript.
 */
#include "effect/script/ScriptEffectDropFile.h"

#include "effect/SettingPanel.h"
#include "media/ResourceBuffer.h"

#include <algorithm>

namespace Effect {

EffectItem* ScriptEffectDropFile::findFileItem() const
{
    // Only the first file item in item order is used, even when a script declares several.
    const auto found = std::find_if(items.begin(), items.end(),
                                    [](const EffectItem* item) { return item->type == EffectItem::TypeFile; });
    return found == items.end() ? nullptr : *found;
}

bool ScriptEffectDropFile::procItemEvent(const ItemEvent& event)
{
    EffectItem* file = findFileItem();
    if (!file) {
        return false;
    }
    if (event.type == ItemEvent::ShowFileInformation) {
        // A path, not a message: shown as it is.
        SettingPanel::popups().showTip(file->getFilePath(), SettingPanel::Popups::TipText::AsIs);
        return true;
    }
    if (event.type != ItemEvent::FileGiven) {
        return false;
    }
    // The argument is a variant; a given-file event that carries no wide string is left unhandled.
    const auto* path = std::get_if<std::wstring>(&event.argument);
    if (!path) {
        return false;
    }
    file->setFilePath(path->c_str());
    return true;
}

bool ScriptEffectDropFile::isDropFileSupported(const std::wstring&) const
{
    return findFileItem() != nullptr;
}

bool ScriptEffectDropFile::openFileItemControl(SettingPanel& panel)
{
    const EffectItem* file = findFileItem();
    ItemControl* control = file ? panel.findItemControl(*file) : nullptr;
    // False when there is no file item, when it has no control in the panel, or when the hook is
    // not set.
    return control && control->setItemEventHook();
}

EffectBase::ImagePtr ScriptInput::inputVideo(Render::RenderContext& context)
{
    // No image goes in: the script produces the input itself.
    return runScript("Effect::ScriptInput::inputVideo", context, nullptr, getCommonResource()->text);
}

EffectBase::ImagePtr ScriptFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    return runScript("Effect::ScriptFilter::filterVideo", context, std::move(image), getCommonResource()->text);
}

void CameraScript::preInputVideo(Render::RenderContext& context)
{
    // Nothing runs before a source has set the resource. The returned image is discarded, so only
    // the script's side effects on the context matter.
    if (const auto& resource = getCommonResource()) {
        runScript("Effect::CameraScript::preInputVideo", context, nullptr, resource->text);
    }
}

} // namespace Effect
