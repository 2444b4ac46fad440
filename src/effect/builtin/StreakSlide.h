#pragma once

#include "media/ComputeShader.h"

#include <array>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Media {
class ResourceBuffer;
}

namespace Effect {

// A streak slid along the canvas's digital lines (shaders/StreakSlide.cs.hlsl): a thread walks
// one line in the streak's direction and slides the weights along it as running moments, so a
// pixel reads three texels whatever the length. Sample i of n, forward and backward, weighs
// falloff(i / n); the samples' weights spread over the texels they cross. Shared by グロー and
// 方向ブラー; used under the GPU lock, as filters draw.
class StreakSlide {
public:
    // A cubic of t = i / n, lowest power first, 1 at 0.
    using Falloff = std::array<double, 4>;
    // ease(1 - t) of グロー: 1 - 3t² + 2t³.
    static constexpr Falloff easeOut{1, 0, -3, 2};
    // 1 - t² of 方向ブラー.
    static constexpr Falloff parabola{1, 0, -1, 0};

    // From this many samples a streak slides: a pixel then costs a few reads whatever the length,
    // where sampling reads 2·n - 1 texels.
    static constexpr int fromSamples = 16;

    StreakSlide();
    ~StreakSlide();

    // Adds the streak of the light onto the canvas (colour added, alpha over): n samples a step
    // apart forward, and backward backward times as far, both sides centred on the canvas. With
    // truncated, the texels just before the light's first row and column read those, as sampling
    // at positions truncated toward zero does.
    void add(::Media::ResourceBuffer& canvas, ::Media::ResourceBuffer& light, int n, float stepX, float stepY,
             float backward, const Falloff& falloff, bool truncated);

private:
    ::Media::ComputeShader alongX;
    ::Media::ComputeShader alongY;
    std::unique_ptr<Gpu::Buffer> constants;
};

} // namespace Effect
