#pragma once

#include "dialog/DialogTemplate.h"

#include <string>
#include <utility>

namespace Dialog {

// The scene settings: name, resolution, frame rate and sampling rate, for creating a project or
// a scene and for changing one. UI thread only.
class SceneDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;

    // Asks for the values whose pointers are given (width and height go together); the rate is
    // a rate and scale pair. True on OK with every asked value written back.
    bool show(std::wstring* name, int* width, int* height, std::pair<int, int>* rate, int* audioRate);
};

} // namespace Dialog
