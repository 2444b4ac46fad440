#pragma once

#include "effect/item/EffectItemSelect.h"
#include "resource/FigureList.h"

namespace Effect {

// The names of the drawing-resource service's figure list, which figure and mask items choose
// from: the built-in shapes (values 0 to 7), then the SVG files in the order of their file names
// (System::File::sortFileList), so a stored value always names the figure drawn. Built on the
// first call, which the main thread makes before any render reads a figure item; never rebuilt.
const EffectItemSelect::SharedList& getFigureNameList();

// The names of the drawing-resource service's transition list, which "ワイプの種類" chooses from:
// the seven built-in wipes (values 0 to 6), then the PNG images by name. Built like the figure
// names, on the first call.
const EffectItemSelect::SharedList& getTransitionNameList();

// The choice list of a figure or transition list's names.
EffectItemSelect::SharedList makeFigureNameList(const Resource::ChoiceTable& figures);

} // namespace Effect
