#pragma once

#include "effect/EffectItemSelect.h"

namespace Effect {

// The names of the figures that figure and mask items choose from: the built-in shapes (values
// 0 to 7), then the title of every "%Figure%\*.svg" in the order of their file names
// (System::File::sortFileList, as the figure drawing lists them). Built on the first call,
// which the main thread makes before any render reads a figure item; never rebuilt.
const EffectItemSelect::SharedList& getFigureNameList();

// The list as built from a folder listing; exposed for the loader above and its tests.
EffectItemSelect::SharedList makeFigureNameList(const std::vector<std::wstring>& svgFileNames);

} // namespace Effect
