#pragma once

#include "render/ObjectSection.h"

#include <memory>

namespace Edit {
class Object;
class Scene;
} // namespace Edit

namespace Render {

// The per-object record every effect operation receives. Only the object part that items and
// movements read is here yet; the renderer adds the chain, placement and targets.
struct RenderContext {
    Edit::Scene* scene = nullptr;
    // 0-based layer of the current object.
    int layer = 0;
    int frame = 0;
    // Equals frame unless a time control made it fractional.
    double time = 0.0;
    // Number of the piece when an object is drawn as individual objects.
    int index = 0;
    std::shared_ptr<Edit::Object> object;
    ObjectSection section;
};

} // namespace Render
