#pragma once

#include "resource/TransitionEffects.h"

namespace Effect {

// The clips and the blur of the built-in wipes: the registered prototypes of "扇クリッピング",
// "斜めクリッピング" and "ぼかし" of the live registry. Start-up installs it
// (Resource::TransitionEffects::seam); each call throws "default effect not found" when the
// registry or the prototype is missing.
const Resource::TransitionEffects& registryTransitionEffects();

} // namespace Effect
