/*
 * Implements the scene-change control object. During pre-input it asks the scene renderer for the
 * frame before the object's start. During control it takes that frame out of the context and hands
 * a resource copy of it, with a progress value, to the script runner. The before-frame travels in
 * context.preInput between the two calls, so preInputVideo must run before controlVideo on the
 * same context, and a take consumes it.
 */
#include "effect/script/SceneChangeScript.h"

#include "edit/Object.h"
#include "effect/ScriptRunner.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "render/context/SceneRenders.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>

namespace Effect {

SceneChangeScript::SceneChangeScript(const wchar_t* name) : ScriptEffectDropFile(name, KindControl, MediaVideo)
{
    category = L"シーンチェンジ";
    // Last: no filter may join the object.
    target = TargetNone;
}

float SceneChangeScript::getProgress(const Edit::Object& object, int frame)
{
    // Start and end are both inclusive frames, hence the +1: start 10 and end 19 give 10 frames.
    const double frames = static_cast<double>(object.end) - object.start + 1.0;
    // An end before the start leaves no frames, and the change then counts as finished.
    if (!(frames > 0.0)) {
        return 1.0f;
    }
    // For that object, frame 10 gives 1/10 = 0.1 and frame 19 gives 10/10 = 1. Frames outside the
    // object are clamped into 0..1.
    const double progress = (static_cast<double>(frame) - object.start + 1.0) / frames;
    return static_cast<float>(std::clamp(progress, 0.0, 1.0));
}

void SceneChangeScript::requestBeforeFrame(Render::RenderContext& context)
{
    if (context.scene == nullptr || !context.object) {
        return;
    }
    // The second argument is the distance from that frame to the current one, so the media of the
    // layers above run on to now. layer - 1 limits drawing to those layers.
    const int before = context.object->start - 1;
    context.preInput =
        Render::SceneRenders::get().renderNestedSceneFrame(context, before, context.frame - before, context.layer - 1);
}

std::shared_ptr<::Media::RenderBuffer> SceneChangeScript::takeBeforeFrame(Render::RenderContext& context,
                                                                          const char* place)
{
    // The before-frame is read once: the context's share goes with this frame's change.
    const std::shared_ptr<Render::PreInputBuffer> preInput = std::move(context.preInput);
    if (!preInput) {
        System::Log::warn(place, "no before frame buffer");
        return nullptr;
    }
    // The cast gives null when the pre-input buffer is of another kind than a rendered scene
    // frame.
    auto before = std::dynamic_pointer_cast<Render::SceneFrameBuffer>(preInput);
    if (!before) {
        System::Log::warn(place, "invalid before frame buffer");
        return nullptr;
    }
    return before;
}

void SceneChangeScript::preInputVideo(Render::RenderContext& context)
{
    requestBeforeFrame(context);
}

OutputView SceneChangeScript::getOutputView(const Render::RenderContext& context) const
{
    return context.view;
}

void SceneChangeScript::controlVideo(Render::RenderContext& context)
{
    constexpr const char* place = "Effect::SceneChangeScript::controlVideo";
    const std::shared_ptr<::Media::RenderBuffer> before = takeBeforeFrame(context, place);
    if (!before) {
        return;
    }
    try {
        // Without an object there is no span to measure, so the script sees progress 0.
        const float progress = context.object ? getProgress(*context.object, context.frame) : 0.0f;
        // The script text comes from the shared common resource, so every instance of the entry
        // runs the same code.
        ScriptRunner::get().runSceneChange(*this, context, before->createResourceBuffer(true), progress,
                                           getCommonResource()->text);
    } catch (const std::exception& e) {
        System::Log::warnW(place, L"script exception: %s", System::ansiToWide(e.what()).c_str());
    } catch (...) {
        System::Log::warn(place, "script exception: %s", "unknown error");
    }
}

} // namespace Effect
