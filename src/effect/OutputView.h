#pragma once

namespace Effect {

// Where an output or control effect places its object in the frame. Only the position is here
// yet; the renderer adds rotation, scale and the enclosing group and camera controls.
struct OutputView {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace Effect
