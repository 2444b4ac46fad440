// The compute passes of the shared box blur: one thread per line slides a running sum along it,
// so the cost per pixel does not grow with the range. Lines are grouped 64 to a thread group.
// entry: expandHorizontal
// entry: expandVertical
// entry: transparentHorizontal
// entry: transparentVertical
// entry: clampHorizontal
// entry: clampVertical
#include "BoxBlur.hlsli"

[[spv::format_rgba16f]] RWTexture2D<float4> destination : register(u0);

static const uint linesPerGroup = 64;

float4 readAt(int2 p, bool clamped)
{
    return clamped ? texture0.Load(int3(clampTexel(p), 0)) : loadTexel(p);
}

// origin: the line's first output texel; step: along the line; length: output texels.
void slide(int2 origin, int2 step, int length, bool expand, bool clamped)
{
    float4 sum = 0;
    int entering = expand ? 0 : range;
    int leaving = expand ? 2 * range : range;
    if (!expand) {
        for (int i = -range; i < range; ++i) {
            sum += readAt(origin + step * i, clamped);
        }
    }
    for (int p = 0; p < length; ++p) {
        sum += readAt(origin + step * (p + entering), clamped);
        destination[origin + step * p] = sum * divide;
        sum -= readAt(origin + step * (p - leaving), clamped);
    }
}

[numthreads(1, linesPerGroup, 1)]
void expandHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.y) < height) {
        slide(int2(0, id.y), int2(1, 0), width, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), height, true, false);
    }
}

[numthreads(1, linesPerGroup, 1)]
void transparentHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.y) < height) {
        slide(int2(0, id.y), int2(1, 0), width, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), height, false, false);
    }
}

[numthreads(1, linesPerGroup, 1)]
void clampHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.y) < height) {
        slide(int2(0, id.y), int2(1, 0), width, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), height, false, true);
    }
}
