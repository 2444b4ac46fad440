#pragma once

#include <array>
#include <string>

namespace Edit {

// The free-camera view of the preview. Only the six numbers below are stored in project files;
// the camera code keeps its working values elsewhere. UI thread.
struct CameraView {
    static constexpr std::array<double, 6> defaults{0.0, 0.0, -1024.0, 0.0, 0.0, 0.0};

    // Each "%f", joined by ","; empty when all six are at their defaults.
    std::string toString() const;
    // Read only when the text has exactly six parts (returns whether it had); a part that is not
    // a number ends the reading there, keeping the values read before it.
    bool fromString(const std::string& text);

    // Eye x, y, z and target x, y, z.
    std::array<double, 6> values = defaults;
};

} // namespace Edit
