#pragma once

namespace Render {
struct RenderContext;
}

namespace Effect {

// Seconds from the current object's start to the context's time at the scene's frame rate; 0
// without a scene, an object or a usable rate.
double objectSeconds(const Render::RenderContext& context);

} // namespace Effect
