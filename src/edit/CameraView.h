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
    // Applied only when the text has exactly six numbers; returns whether it was.
    bool fromString(const std::string& text);

    // Position x, y, z and rotation x, y, z.
    std::array<double, 6> values = defaults;
};

} // namespace Edit
