// The compute passes of the shared box blur: each thread slides a running sum along one segment
// of a line, so a pixel costs about two reads whatever the range, and the segments of every line
// run side by side. The sums are the pixel passes' windows. Lines are grouped 64 to a thread group
// along x for both axes: the software driver packs its vector lanes along x, so a group one wide
// would run each line alone. The dispatch's y counts the segments of a line.
// entry: expandHorizontal
// entry: expandVertical
// entry: transparentHorizontal
// entry: transparentVertical
// entry: clampHorizontal
// entry: clampVertical
#include "BoxBlur.hlsli"

[[spv::format_rgba16f]] RWTexture2D<float4> destination : register(u0);

static const uint linesPerGroup = 64;

// Within the input's own size, which may be less than its texture's: outside, transparent black,
// or the nearest texel when clamped.
float4 readAt(int2 p, bool clamped)
{
    int2 last = int2(inputWidth - 1, inputHeight - 1);
    if (clamped) {
        return texture0.Load(int3(clamp(p, int2(0, 0), last), 0));
    }
    if (any(p < 0) || any(p > last)) {
        return float4(0, 0, 0, 0);
    }
    return texture0.Load(int3(p, 0));
}

// origin: the line's first output texel; step: along the line; length: output texels of the
// line, of which this thread writes the segment-th run of segmentLength.
void slide(int2 origin, int2 step, int length, uint segment, bool expand, bool clamped)
{
    // Output p sums the inputs p - low .. p + high.
    int low = expand ? 2 * range : range;
    int high = expand ? 0 : range;
    int first = int(segment) * segmentLength;
    int last = min(first + segmentLength, length);
    float4 sum = 0;
    for (int i = first - low; i < first + high; ++i) {
        sum += readAt(origin + step * i, clamped);
    }
    for (int p = first; p < last; ++p) {
        sum += readAt(origin + step * (p + high), clamped);
        destination[origin + step * p] = sum * divide;
        sum -= readAt(origin + step * (p - low), clamped);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slide(int2(0, id.x), int2(1, 0), width, id.y, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), height, id.y, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slide(int2(0, id.x), int2(1, 0), width, id.y, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), height, id.y, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slide(int2(0, id.x), int2(1, 0), width, id.y, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), height, id.y, false, true);
    }
}
