#include "effect/builtin/StreakSlide.h"

#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "shaders/StreakSlide_alongX_cs.h"
#include "shaders/StreakSlide_alongY_cs.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

struct SlideConstants {
    int32_t canvasSize[2];
    int32_t lightOffset[2];
    int32_t lightSize[2];
    int32_t firstLine;
    int32_t lineCount;
    int32_t aheadLength;
    int32_t behindLength;
    float slope;
    float centreWeight;
    float ahead[4];
    float behind[4];
    int32_t truncated;
    int32_t unused[3];
};
static_assert(sizeof(SlideConstants) == 96);

// Lines per thread group of the sliding passes, as they declare it.
constexpr unsigned slideLinesPerGroup = 16;

double falloffAt(const StreakSlide::Falloff& falloff, double t)
{
    return falloff[0] + t * (falloff[1] + t * (falloff[2] + t * falloff[3]));
}

// One side of a slid streak: samples every spacing texels along the major axis; the weight per
// texel at distance d is falloff(d / (n · spacing)) / spacing, a cubic of d, up to the last
// texel the samples reach.
struct SlideSide {
    int length = 0;
    double weights[4] = {0, 0, 0, 0};

    SlideSide(int n, double spacing, const StreakSlide::Falloff& falloff)
    {
        const double reach = n * spacing;
        length = std::max(static_cast<int>(std::ceil(reach)) - 1, 0);
        double power = spacing;
        for (size_t k = 0; k < 4; ++k) {
            weights[k] = falloff[k] / power;
            power *= reach;
        }
    }

    double sum() const
    {
        double total = 0;
        for (int d = 1; d <= length; ++d) {
            const double x = d;
            total += weights[0] + x * (weights[1] + x * (weights[2] + x * weights[3]));
        }
        return total;
    }
};

} // namespace

StreakSlide::StreakSlide()
{
    alongX.loadFromMemory(StreakSlide_alongX_cs);
    alongY.loadFromMemory(StreakSlide_alongY_cs);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(SlideConstants));
}

StreakSlide::~StreakSlide() = default;

void StreakSlide::add(::Media::ResourceBuffer& canvas, ::Media::ResourceBuffer& light, int n, float stepX, float stepY,
                      float backward, const Falloff& falloff, bool truncated)
{
    const bool onX = std::fabs(stepX) >= std::fabs(stepY);
    const float major = onX ? stepX : stepY;
    const float minor = onX ? stepY : stepX;
    if (!(major != 0.0f) || n <= 0) {
        return;
    }
    const double spacing = std::fabs(major);
    const float slope = minor / major;

    // The forward samples start at the centre texel; the backward ones step backward times as far
    // and, when all of them fall within a texel, land on the centre.
    const SlideSide forward(n, spacing, falloff);
    double centre = forward.weights[0];
    const double backwardSpacing = spacing * std::max(backward, 0.0f);
    SlideSide behindSide = forward;
    if (n * backwardSpacing > 1.0) {
        behindSide = SlideSide(n, backwardSpacing, falloff);
    } else {
        behindSide.length = 0;
        for (int i = 1; i < n; ++i) {
            centre += falloffAt(falloff, static_cast<double>(i) / n);
        }
    }
    const double total = centre + forward.sum() + behindSide.sum();
    // The forward side lies towards +major when the step does.
    const SlideSide& aheadSide = major > 0 ? forward : behindSide;
    const SlideSide& behindOfCentre = major > 0 ? behindSide : forward;

    SlideConstants values{};
    values.canvasSize[0] = static_cast<int32_t>(canvas.width);
    values.canvasSize[1] = static_cast<int32_t>(canvas.height);
    values.lightOffset[0] = (static_cast<int32_t>(light.width) - static_cast<int32_t>(canvas.width)) / 2;
    values.lightOffset[1] = (static_cast<int32_t>(light.height) - static_cast<int32_t>(canvas.height)) / 2;
    values.lightSize[0] = static_cast<int32_t>(light.width);
    values.lightSize[1] = static_cast<int32_t>(light.height);
    values.aheadLength = aheadSide.length;
    values.behindLength = behindOfCentre.length;
    values.slope = slope;
    values.centreWeight = static_cast<float>(centre / total);
    values.truncated = truncated ? 1 : 0;
    for (size_t k = 0; k < 4; ++k) {
        values.ahead[k] = static_cast<float>(aheadSide.weights[k] / total);
        values.behind[k] = static_cast<float>(behindOfCentre.weights[k] / total);
    }
    // The lines that cross the light: minor = line + floor(slope · major + 0.5), with a margin for
    // the rounding.
    const int majorStart = -values.lightOffset[onX ? 0 : 1] - values.truncated;
    const int majorEnd = values.lightSize[onX ? 0 : 1] - values.lightOffset[onX ? 0 : 1];
    const int minorStart = -values.lightOffset[onX ? 1 : 0] - values.truncated;
    const int minorEnd = values.lightSize[onX ? 1 : 0] - values.lightOffset[onX ? 1 : 0];
    const auto shift = [slope](int at) { return static_cast<int>(std::floor(slope * static_cast<float>(at) + 0.5f)); };
    const int highShift = std::max(shift(majorStart), shift(majorEnd));
    const int lowShift = std::min(shift(majorStart), shift(majorEnd));
    values.firstLine = minorStart - highShift - 2;
    values.lineCount = (minorEnd - lowShift + 2) - values.firstLine;

    ::Media::GpuPass(onX ? alongX : alongY)
        .constants(*constants, values)
        .input(light)
        .output(canvas)
        .dispatch((static_cast<unsigned>(values.lineCount) + slideLinesPerGroup - 1) / slideLinesPerGroup);
}

} // namespace Effect
