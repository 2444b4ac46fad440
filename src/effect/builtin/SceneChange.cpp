/*
 * Runs the scene-change control object. Before the walk draws, preInputVideo asks the script layer
 * for the before-frame. On its own turn, controlVideo gathers the item values and the progress
 * into Params. It hands them to a built-in transition from getDefines or, for 種類 values from
 * firstWipe on, to a wipe drawn through a mask from the transition list. The 種類 list is built
 * once, on first use. A change of 種類 refreshes the item windows, and updateItemState shows only
 * the items the chosen transition's flags name.
 */
#include "effect/builtin/SceneChange.h"

#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/script/SceneChangeScript.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "resource/TransitionMask.h"
#include "shaders/SceneChange_offsetCopy_ps.h"
#include "shaders/SceneChange_randomLine_ps.h"
#include "shaders/SceneChange_slice_ps.h"
#include "system/Log.h"

#include <cmath>
#include <vector>

namespace Effect {

namespace {

// Blend states of the shared list: the mask's second output keeps the frame, or the source.
constexpr size_t keepFrameWhereMasked = 5;
constexpr size_t keepSourceWhereMasked = 6;

// 種類: the built-in transitions, then the wipes of the transition list in their order. Made by
// the first scene change built, after the drawing resources exist.
const EffectItemSelect::SharedList& sceneChangeList()
{
    // This is a static local, so the list is made on the first call and stays fixed from then on.
    static const EffectItemSelect::SharedList list = [] {
        std::vector<std::wstring> wipes;
        const auto collect = [&wipes](const Resource::ChoiceTable& choices) {
            for (const auto& [value, name] : choices) {
                wipes.push_back(name);
            }
        };
        // Without a resource service, the names come from a TransitionList built over an empty
        // path list.
        if (const Resource::ResourceService* service = System::Singleton<Resource::ResourceService>::find()) {
            collect(service->transitions.getChoices());
        } else {
            const Resource::PathList paths;
            collect(Resource::TransitionList(paths).getChoices());
        }
        // The built-in transitions come first, so the wipe at index i takes 種類 value firstWipe +
        // i.
        return BuiltinTables::makeSceneChangeList(wipes);
    }();
    return list;
}

} // namespace

SceneChange::CommonResource::CommonResource()
{
    slice.loadFromMemory(SceneChange_slice_ps);
    offset.loadFromMemory(SceneChange_offsetCopy_ps);
    randomLine.loadFromMemory(SceneChange_randomLine_ps);
}

SceneChange::SceneChange()
    : EffectBase(effectName, KindControl, MediaVideo), kind(items, L"種類", &sceneChangeList(), 0) // クロスフェード
{
    target = TargetVideo;
    category = L"シーンチェンジ";
    kind.notifyChange = true;
    // Last: no filter may join the object.
    target = TargetNone;
}

void SceneChange::preInputVideo(Render::RenderContext& context)
{
    // Requested here so that controlVideo can take the before-frame on the same frame.
    SceneChangeScript::requestBeforeFrame(context);
}

void SceneChange::controlVideo(Render::RenderContext& context)
{
    constexpr const char* place = "Effect::SceneChange::controlVideo";
    const std::shared_ptr<::Media::RenderBuffer> beforeFrame = SceneChangeScript::takeBeforeFrame(context, place);
    ::Media::RenderBuffer* frame = context.view.target;
    if (!beforeFrame || !context.object || frame == nullptr || !frame->hasTexture() || !resource) {
        return;
    }
    // Transitions sample this copy while writing frame; some also clear it (the fades), which
    // leaves beforeFrame itself as it was.
    const std::unique_ptr<::Media::ResourceBuffer> before = beforeFrame->createResourceBuffer(true);
    Params params;
    params.effect = this;
    params.resource = resource.get();
    params.before = before.get();
    params.frame = frame;
    // Progress through the object's span at the context's frame; the transitions treat 0 as all
    // before-frame and 1 as all new picture.
    params.progress = SceneChangeScript::getProgress(*context.object, context.frame);
    // Rounded to nearest with lround: 2.5 becomes 3.
    params.angle = static_cast<int>(std::lround(angle.getValue(context)));
    params.divisions = static_cast<int>(std::lround(divisions.getValue(context)));
    params.blur = static_cast<int>(std::lround(blur.getValue(context)));
    params.vertical = vertical.value;
    params.invert = invert.value;
    params.keepAspect = keepAspect.value;
    const int value = kind.value;
    // Value 13 picks wipe 0; value 20 picks wipe 7.
    if (value >= firstWipe) {
        wipe(params, value - firstWipe);
        return;
    }
    const std::vector<Define>& defines = getDefines();
    // Guards against negative values, values past the table and entries without a function.
    if (value < 0 || static_cast<size_t>(value) >= defines.size() || !defines[value].function) {
        System::Log::warn(place, "no scene change func");
        return;
    }
    defines[value].function(params, defines[value]);
}

void SceneChange::wipe(Params& params, int index)
{
    constexpr const char* place = "Effect::SceneChange::wipe";
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // 反転 runs the wipe backward: progress 0.3 builds the mask at 0.7.
    const float progress = params.invert ? 1.0f - params.progress : params.progress;
    const Resource::Transition* entry = resources.transitions.find(index);
    std::unique_ptr<::Media::ResourceBuffer> mask;
    if (entry) {
        // The mask is built at the frame's size, with the ぼかし and 縦横比固定 settings.
        mask = Resource::createWipeMask(*entry, params.frame->width, params.frame->height, progress, params.blur,
                                        params.keepAspect);
    }
    // Both a missing list entry and a failed mask creation end here, leaving the frame as rendered
    // so far.
    if (!mask) {
        System::Log::warn(place, "no scene change mask");
        return;
    }
    // Draws before through the mask into frame. 反転 picks the blend that keeps the source where
    // masked; otherwise the frame is kept there.
    resources.shaders.general(Resource::ShaderList::TwoTextureCopy)
        .draw(*params.frame, *params.before, *mask,
              resources.blendStates.get(params.invert ? keepSourceWhereMasked : keepFrameWhereMasked));
}

bool SceneChange::procItemEvent(const ItemEvent& event)
{
    // Only ItemChanged is handled; every other event returns false.
    if (event.type != ItemEvent::ItemChanged) {
        return false;
    }
    if (event.scope) {
        // The windows are refreshed so the items shown can follow the new 種類.
        event.scope->refreshItemWindows();
    }
    return true;
}

void SceneChange::updateItemState()
{
    using Flag = BuiltinTables::SceneChangeType::Flag;
    // Each item below is shown only when its bit is set: flags holding only Angle and Blur show 角度
    // and ぼかし and hide the rest.
    const int flags = BuiltinTables::getSceneChangeFlags(kind.value);
    invert.visible = (flags & Flag::Invert) != 0;
    angle.visible = (flags & Flag::Angle) != 0;
    divisions.visible = (flags & Flag::Division) != 0;
    blur.visible = (flags & Flag::Blur) != 0;
    keepAspect.visible = (flags & Flag::KeepAspect) != 0;
    vertical.visible = (flags & Flag::Vertical) != 0;
}

} // namespace Effect
