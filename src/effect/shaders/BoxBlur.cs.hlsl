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
// entry: expandHorizontalTwice
// entry: expandVerticalTwice
// entry: transparentHorizontalTwice
// entry: transparentVerticalTwice
// entry: clampHorizontalTwice
// entry: clampVerticalTwice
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

// Two box passes along a line in one, range then secondRange, each with the mode's edge rule:
// the first box's running sum is slid at the second's leading and trailing edges, so the first
// box's line never goes through memory nor is rounded to the half-float canvas. Each output texel
// reads four input texels.
struct FirstBox {
    int2 origin;
    int2 step;
    bool clamped;
    // The first box's line: its length, and the inputs its texel k sums, k - low .. k + high.
    int length;
    int low;
    int high;
};

// The first box's running sum at its texel k.
struct Edge {
    int k;
    float4 sum;
};

// The first box's texel the second box reads at k: clamped to the line, or k itself.
int firstBoxTexel(FirstBox box, int k)
{
    return box.clamped ? clamp(k, 0, box.length - 1) : k;
}

Edge startEdge(FirstBox box, int k)
{
    Edge edge;
    edge.k = firstBoxTexel(box, k);
    edge.sum = 0;
    for (int i = edge.k - box.low; i <= edge.k + box.high; ++i) {
        edge.sum += readAt(box.origin + box.step * i, box.clamped);
    }
    return edge;
}

// To k, one texel past the edge's at most; a clamped edge stays at the line's ends.
Edge advanceEdge(FirstBox box, Edge edge, int k)
{
    int next = firstBoxTexel(box, k);
    if (next != edge.k) {
        edge.sum += readAt(box.origin + box.step * (next + box.high), box.clamped) -
                    readAt(box.origin + box.step * (next - 1 - box.low), box.clamped);
        edge.k = next;
    }
    return edge;
}

// The second box's term at k: outside the first box's line there is nothing unless clamped.
float4 edgeTerm(FirstBox box, Edge edge, int k)
{
    return box.clamped || (k >= 0 && k < box.length) ? edge.sum : float4(0, 0, 0, 0);
}

void slideTwice(int2 origin, int2 step, int inputLength, int length, uint segment, bool expand, bool clamped)
{
    FirstBox box;
    box.origin = origin;
    box.step = step;
    box.clamped = clamped;
    box.length = inputLength + (expand ? 2 * range : 0);
    box.low = expand ? 2 * range : range;
    box.high = expand ? 0 : range;
    // Output p sums the first box's texels p - low .. p + high.
    int low = expand ? 2 * secondRange : secondRange;
    int high = expand ? 0 : secondRange;
    int first = int(segment) * segmentLength;
    int last = min(first + segmentLength, length);

    Edge leading = startEdge(box, first - low);
    Edge trailing = leading;
    float4 sum = 0;
    for (int k = first - low; k < first + high; ++k) {
        leading = advanceEdge(box, leading, k);
        sum += edgeTerm(box, leading, k);
    }
    for (int p = first; p < last; ++p) {
        leading = advanceEdge(box, leading, p + high);
        sum += edgeTerm(box, leading, p + high);
        destination[origin + step * p] = sum * divide;
        trailing = advanceEdge(box, trailing, p - low);
        sum -= edgeTerm(box, trailing, p - low);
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

[numthreads(linesPerGroup, 1, 1)]
void expandHorizontalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVerticalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slideTwice(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentHorizontalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVerticalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slideTwice(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampHorizontalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVerticalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slideTwice(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, false, true);
    }
}
