/*
 * Remaps the time at which the layers under a time-control object are rendered: both preInput
 * hooks compute one mapped frame through getMappedFrame and write it into the context's time and
 * frame before the range is drawn. The audio hook fixes hold at 1 and also converts the mapped
 * frame into the frame's first sample.
 */
#include "effect/builtin/TimeControl.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "render/context/AudioRenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Effect {

TimeControl::TimeControl() : EffectBase(effectName, KindControl, MediaVideoAudio)
{
    category = L"オブジェクト制御";
    // Last: no filter may join the object.
    target = TargetNone;
}

void TimeControl::onRegistered()
{
    if (EffectService::defaultTimeControlMovement == nullptr) {
        return;
    }
    position.setMovement(*EffectService::defaultTimeControlMovement);
    position.resizeValueList(2);
    position.setValue(0, 0);
    position.setValue(100, 1);
}

double TimeControl::getMappedFrame(const Render::RenderContext& context, int repetitions, int hold) const
{
    const Edit::Object& object = *context.object;
    const int64_t start = object.start;
    const int64_t span = std::max<int64_t>(int64_t(object.end) - start, 0);
    // Frames before the object's start count as 0, and the span is floored at 0, so the modulo
    // below always divides by at least 1.
    const int64_t f = std::max<int64_t>(int64_t(context.frame) - start, 0);
    // Values read from files are not clamped: a count below 1 would divide by zero.
    const int64_t h = std::max(hold, 1);
    const int64_t r = std::max(repetitions, 1);
    // Example: f = 7, h = 3, r = 2, span 9: (7 - 1) · 2 = 12, and 12 mod 10 = 2, so 位置 is read two
    // frames into the span.
    const int64_t g = ((f - f % h) * r) % (span + 1);
    const double p = position.getValueAtFrame(context, static_cast<int>(start + g));
    // p is a percent of the span: p = 50 with start 100 and span 40 gives frame 120.
    return static_cast<double>(start) + p * 0.01 * static_cast<double>(span);
}

void TimeControl::preInputVideo(Render::RenderContext& context)
{
    if (!context.object) {
        return;
    }
    const double mapped = getMappedFrame(context, repetitions.value, hold.value);
    context.time = mapped;
    context.frame = static_cast<int>(mapped);
}

void TimeControl::preInputAudio(Render::AudioRenderContext& context)
{
    if (!context.object || !context.scene) {
        return;
    }
    const double mapped = getMappedFrame(context, repetitions.value, 1);
    context.time = mapped;
    context.frame = static_cast<int>(mapped);
    const Edit::Scene& scene = *context.scene;
    // Samples = audioRate · frame · videoScale / videoRate; the step is skipped when videoRate is
    // not positive, since that would divide by zero or go negative.
    if (scene.videoRate > 0) {
        context.frameStartSample =
            std::llround(double(scene.audioRate) * mapped * double(scene.videoScale) / double(scene.videoRate));
    }
}

} // namespace Effect
