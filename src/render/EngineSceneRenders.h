#pragma once

#include "render/context/SceneRenders.h"

namespace Render {

// The engine's answers to the effects' scene renders: the before-frame on the walking video
// worker, the scene's sound from the render service's audio worker (none without the service).
// Start-up installs it (SceneRenders::seam); tests that render such effects do the same.
const SceneRenders& engineSceneRenders();

} // namespace Render
