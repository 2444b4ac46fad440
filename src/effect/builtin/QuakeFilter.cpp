/*
 * Computes a shake vector for the current frame and adds it to the context's view position,
 * passing the picture through unchanged. The vector is a sum of octaves. In each octave a half
 * wave spans `frames` frames and flips sign every cycle, and each axis is scaled by a strength
 * drawn from a generator seeded by the object, octave and layer and stepped by cycle number. The
 * same frame therefore always yields the same offset.
 */
#include "effect/builtin/QuakeFilter.h"

#include "edit/Object.h"
#include "effect/HashRandom.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Effect {

// Example: end 1 with everything else 0 gives 16, then 256, then 65536.
int32_t QuakeFilter::seed(int32_t end, int32_t index, int32_t start, int32_t octave, int32_t layer)
{
    // Shifting signed values is undefined when bits leave the top: mix unsigned.
    uint32_t s = static_cast<uint32_t>(end) << 4;
    s = (s ^ static_cast<uint32_t>(index)) << 4;
    s = (s ^ static_cast<uint32_t>(start)) << 8;
    s ^= 0xdf3u * static_cast<uint32_t>(octave);
    s ^= static_cast<uint32_t>(layer);
    return static_cast<int32_t>(s);
}

std::array<double, 3> QuakeFilter::shake(const Render::RenderContext& context) const
{
    std::array<double, 3> sum{};
    // No object means a zero offset.
    if (!context.object) {
        return sum;
    }
    const Edit::Object& object = *context.object;
    const double amplitude[3] = {x.getValue(context), y.getValue(context), z.getValue(context)};
    // The item's range keeps the period within 1 .. 100 frames.
    int frames = static_cast<int>(std::clamp(std::round(period.getValue(context)), 1.0, 100.0));
    const double elapsed = context.time - object.start;
    // Frame times stay far inside the range of the wave numbers; anything else does not shake.
    if (!(std::fabs(elapsed) < 1e9)) {
        return sum;
    }
    double weight = 1;
    // Without "複雑" the loop runs once. With it, period 10 runs octaves of 10, 5, 2 and 1 frames,
    // weighted 1, 0.5, 0.25 and 0.125.
    for (int octave = 0; frames > 0; ++octave) {
        const double p = elapsed / frames;
        const double k = std::floor(p);
        double phase = (p - k) * std::numbers::pi;
        const auto cycle = static_cast<int64_t>(k);
        // Odd cycles add π, so the sign alternates. With period 4, elapsed 2 gives sin(0.5π) = 1,
        // while elapsed 6 (cycle 1) gives sin(1.5π) = -1.
        if (cycle % 2 != 0) {
            phase += std::numbers::pi;
        }
        // At one frame the phase is always 0 or π, where sine is 0, so cosine alternates +1 and -1
        // from frame to frame instead.
        const double w = frames == 1 ? std::cos(phase) : std::sin(phase);
        // The cycle number keys the generator, so the strengths stay fixed within a cycle and
        // change between cycles.
        HashRandom random(seed(object.end, context.index, object.start, octave, context.layer),
                          static_cast<int32_t>(cycle));
        for (size_t axis = 0; axis < 3; ++axis) {
            // One draw per axis, in x, y, z order. With the check off, every axis uses its full
            // amplitude.
            const double strength = randomStrength.value ? random.draw() : 1.0;
            sum[axis] += amplitude[axis] * strength * w * weight;
        }
        if (!complex.value) {
            break;
        }
        frames /= 2;
        weight /= 2;
    }
    return sum;
}

EffectBase::ImagePtr QuakeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    const std::array<double, 3> offset = shake(context);
    // Only the view position moves, so the filters and output after this one see the displaced
    // object.
    context.view.x += static_cast<float>(offset[0]);
    context.view.y += static_cast<float>(offset[1]);
    context.view.z += static_cast<float>(offset[2]);
    return image;
}

} // namespace Effect
