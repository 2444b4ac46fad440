/*
 * Converts frames past the object's start into seconds as frames × videoScale / videoRate, e.g. 60
 * frames at rate 30 and scale 1 give 2.0.
 */
#include "effect/ObjectSeconds.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "render/context/RenderContext.h"

#include <cmath>

namespace Effect {

double objectSeconds(const Render::RenderContext& context)
{
    if (!context.scene || !context.object || context.scene->videoRate <= 0 || context.scene->videoScale <= 0) {
        return 0.0;
    }
    const double seconds =
        (context.time - context.object->start) * double(context.scene->videoScale) / double(context.scene->videoRate);
    // A NaN or infinite result, e.g. from a non-finite time, also falls back to 0.
    return std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace Effect
