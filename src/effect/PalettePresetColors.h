#pragma once

#include "media/PresetColorLookup.h"

namespace Effect {

// The preset colours of the registry's palettes, which a text's colour tag names; none while no
// effect service exists.
const Media::PresetColorLookup& palettePresetColors();

} // namespace Effect
