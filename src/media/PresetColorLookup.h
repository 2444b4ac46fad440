#pragma once

#include "media/Color.h"
#include "system/Seam.h"

#include <optional>
#include <string>

namespace Media {

// The preset colours a text's colour tag may name, kept by the palettes above this layer: start-up
// installs them. The default knows no name, so a named colour keeps the base colour. Read on the
// render threads during a frame, which holds the edit lock that a palette change takes.
class PresetColorLookup {
public:
    virtual ~PresetColorLookup() = default;
    // The colour of the preset of that name; none when no preset has it.
    virtual std::optional<RGBF> find(const std::wstring& name) const = 0;

    // Borrowed; must outlive its use on the render threads. Null puts the default back.
    static System::Seam<const PresetColorLookup*>& seam();
    static const PresetColorLookup& get();
};

} // namespace Media
