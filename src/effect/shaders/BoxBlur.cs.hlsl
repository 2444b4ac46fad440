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
// entry: expandRowsTransposed
// entry: transparentRowsTransposed
// entry: clampRowsTransposed
#include "BoxBlur.hlsli"

[[spv::format_rgba16f]] RWTexture2D<float4> destination : register(u0);

static const uint linesPerGroup = 64;

// Within the input's own size, which may be less than its texture's: outside, transparent black,
// or the nearest texel when clamped. Unchecked, the caller knows p lies inside.
float4 readAt(int2 p, bool clamped, bool checked)
{
    if (!checked) {
        return texture0.Load(int3(p, 0));
    }
    int2 last = int2(inputWidth - 1, inputHeight - 1);
    if (clamped) {
        return texture0.Load(int3(clamp(p, int2(0, 0), last), 0));
    }
    if (any(p < 0) || any(p > last)) {
        return float4(0, 0, 0, 0);
    }
    return texture0.Load(int3(p, 0));
}

// Whether a segment reads only texels of its line between from and to: then nothing needs
// checking nor clamping. The same for every line of a dispatch, so the branch is uniform.
bool readsInside(int from, int to, int inputLength)
{
    return from >= 0 && to < inputLength;
}

// origin: the line's first output texel; step: along the line; length: output texels of the
// line, of which this thread writes the segment-th run of segmentLength.
void slideRun(int2 origin, int2 step, int first, int last, int low, int high, bool clamped, bool checked)
{
    float4 sum = 0;
    for (int i = first - low; i < first + high; ++i) {
        sum += readAt(origin + step * i, clamped, checked);
    }
    for (int p = first; p < last; ++p) {
        sum += readAt(origin + step * (p + high), clamped, checked);
        destination[origin + step * p] = sum * divide;
        sum -= readAt(origin + step * (p - low), clamped, checked);
    }
}

void slide(int2 origin, int2 step, int inputLength, int length, uint segment, bool expand, bool clamped)
{
    // Output p sums the inputs p - low .. p + high.
    int low = expand ? 2 * range : range;
    int high = expand ? 0 : range;
    int first = int(segment) * segmentLength;
    int last = min(first + segmentLength, length);
    if (readsInside(first - low, last - 1 + high, inputLength)) {
        slideRun(origin, step, first, last, low, high, false, false);
    } else {
        slideRun(origin, step, first, last, low, high, clamped, true);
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
    bool checked;
    // Output texel p of the line goes to (y, x) of origin + step·p: a pass along rows writes
    // columns, so the next pass reads the picture's columns along rows.
    bool transposed;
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
        edge.sum += readAt(box.origin + box.step * i, box.clamped, box.checked);
    }
    return edge;
}

// To k, one texel past the edge's at most; a clamped edge stays at the line's ends. Unchecked, it
// moves every step: no comparison, and no masked branch for the software driver.
Edge advanceEdge(FirstBox box, Edge edge, int k)
{
    int next = firstBoxTexel(box, k);
    if (!box.checked || next != edge.k) {
        edge.sum += readAt(box.origin + box.step * (next + box.high), box.clamped, box.checked) -
                    readAt(box.origin + box.step * (next - 1 - box.low), box.clamped, box.checked);
        edge.k = next;
    }
    return edge;
}

// The second box's term at k: outside the first box's line there is nothing unless clamped.
// Unchecked runs stay inside it.
float4 edgeTerm(FirstBox box, Edge edge, int k)
{
    return !box.checked || box.clamped || (k >= 0 && k < box.length) ? edge.sum : float4(0, 0, 0, 0);
}

void slideTwiceRun(FirstBox box, int first, int last, int low, int high)
{
    // One texel before the first the loop asks for, so that every step moves the edges.
    Edge leading = startEdge(box, first - low - 1);
    Edge trailing = leading;
    float4 sum = 0;
    for (int k = first - low; k < first + high; ++k) {
        leading = advanceEdge(box, leading, k);
        sum += edgeTerm(box, leading, k);
    }
    for (int p = first; p < last; ++p) {
        leading = advanceEdge(box, leading, p + high);
        sum += edgeTerm(box, leading, p + high);
        int2 at = box.origin + box.step * p;
        destination[box.transposed ? at.yx : at] = sum * divide;
        trailing = advanceEdge(box, trailing, p - low);
        sum -= edgeTerm(box, trailing, p - low);
    }
}

void slideTwice(int2 origin, int2 step, int inputLength, int length, uint segment, bool expand, bool clamped,
                bool transposed)
{
    FirstBox box;
    box.origin = origin;
    box.step = step;
    box.clamped = clamped;
    box.transposed = transposed;
    box.length = inputLength + (expand ? 2 * range : 0);
    box.low = expand ? 2 * range : range;
    box.high = expand ? 0 : range;
    // Output p sums the first box's texels p - low .. p + high.
    int low = expand ? 2 * secondRange : secondRange;
    int high = expand ? 0 : secondRange;
    int first = int(segment) * segmentLength;
    int last = min(first + segmentLength, length);
    // The reads run from the first box's texel first - low at its own low end to last - 1 + high
    // at its high end; inside the line, no edge rule applies.
    if (readsInside(first - low - 1 - box.low, last - 1 + high + box.high, inputLength)) {
        box.checked = false;
        box.clamped = false;
        slideTwiceRun(box, first, last, low, high);
    } else {
        box.checked = true;
        slideTwiceRun(box, first, last, low, high);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slide(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slide(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampHorizontal(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slide(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVertical(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slide(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandHorizontalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, true, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVerticalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slideTwice(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, true, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentHorizontalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVerticalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slideTwice(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, false, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampHorizontalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVerticalTwice(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < width) {
        slideTwice(int2(id.x, 0), int2(0, 1), inputHeight, height, id.y, false, true, false);
    }
}

// A row's thread reads its own row; down a column the software driver is far slower, so both axes
// run along rows: the first pass's rows come out as the second pass's input columns.
[numthreads(linesPerGroup, 1, 1)]
void expandRowsTransposed(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, true, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentRowsTransposed(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampRowsTransposed(uint3 id : SV_DispatchThreadID)
{
    if (int(id.x) < height) {
        slideTwice(int2(0, id.x), int2(1, 0), inputWidth, width, id.y, false, true, true);
    }
}
