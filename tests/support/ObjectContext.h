#pragma once

#include "edit/Object.h"
#include "edit/Scene.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"

#include <memory>

namespace Support {

// The render context of one object of the scene at a frame, as a render walk gives it to the
// object's effects (no target, cache or chain yet).
inline Render::RenderContext objectContextAt(Edit::Scene& scene, const std::shared_ptr<Edit::Object>& object, int frame)
{
    Render::RenderContext context;
    context.scene = &scene;
    context.object = object;
    context.frame = frame;
    context.time = frame;
    Render::ObjectSection::set(context.section, *object, frame, frame);
    return context;
}

} // namespace Support
