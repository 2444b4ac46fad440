#pragma once

#include <string>

namespace Edit {

// The attributes of one layer. Replaced as a whole when a layer is reset, so that undo records
// holding the old one keep it. UI thread, inside edit scopes.
struct Layer {
    bool hidden = false;
    // Empty when the layer has no name of its own.
    std::wstring name;
    bool locked = false;
    // The layer's position in its scene; -1 once the record left the scene.
    int index = -1;

    bool hasAttributes() const { return hidden || locked || !name.empty(); }
};

} // namespace Edit
