// The compute passes of the shared box blur: each thread slides a running sum along one segment
// of a line, so a pixel costs about two reads whatever the range, and the segments of every line
// run side by side. The sums are the pixel passes' windows. Lines are grouped along x for both
// axes: the software driver packs its vector lanes along x, so a group one wide would run each
// line alone. The groups form one row, each group's segments one after another; see runOf.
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

// One vector of the software driver: more lines a group only make the groups fewer and coarser.
static const uint linesPerGroup = 8;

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

// The thread's line and the segment of it. The software driver hands each of its threads one
// contiguous run of a dispatch's groups: with a group's segments next to each other and the line
// groups a multiple of its threads, every run holds whole lines, edges and all, and the runs
// take the same time.
struct Run {
    int lineIndex;
    uint segment;
};

Run runOf(uint group, uint lane, int length)
{
    uint segments = uint(length + segmentLength - 1) / uint(segmentLength);
    Run run;
    run.lineIndex = int((group / segments) * linesPerGroup + lane);
    run.segment = group % segments;
    return run;
}

// The part of a segment [first, last) whose reads all lie inside the line: no edge rule applies
// there. Output p reads inputs p - before .. p + after.
struct Inside {
    int from;
    int to;
};

Inside insidePart(int first, int last, int before, int after, int inputLength)
{
    Inside inside;
    inside.from = clamp(before, first, last);
    inside.to = clamp(inputLength - after, inside.from, last);
    return inside;
}

// origin: the line's first output texel; step: along the line. Writes outputs first .. last - 1
// from the sum of the window before first and returns the sum before last.
float4 slideRun(float4 sum, int2 origin, int2 step, int first, int last, int low, int high, bool clamped,
                bool checked)
{
    for (int p = first; p < last; ++p) {
        sum += readAt(origin + step * (p + high), clamped, checked);
        destination[origin + step * p] = sum * divide;
        sum -= readAt(origin + step * (p - low), clamped, checked);
    }
    return sum;
}

// length: output texels of the line, of which this thread writes the segment-th run of
// segmentLength.
void slide(int2 origin, int2 step, int inputLength, int length, uint segment, bool expand, bool clamped)
{
    // Output p sums the inputs p - low .. p + high.
    int low = expand ? 2 * range : range;
    int high = expand ? 0 : range;
    int first = int(segment) * segmentLength;
    int last = min(first + segmentLength, length);
    Inside inside = insidePart(first, last, low, high, inputLength);
    float4 sum = 0;
    for (int i = first - low; i < first + high; ++i) {
        sum += readAt(origin + step * i, clamped, true);
    }
    sum = slideRun(sum, origin, step, first, inside.from, low, high, clamped, true);
    sum = slideRun(sum, origin, step, inside.from, inside.to, low, high, clamped, false);
    slideRun(sum, origin, step, inside.to, last, low, high, clamped, true);
}

// Two box passes along a line in one, range then secondRange, each with the mode's edge rule:
// the first box's running sum is slid at the second's leading and trailing edges, so the first
// box's line never goes through memory nor is rounded to the half-float canvas. Each output texel
// reads four input texels.
struct FirstBox {
    int2 origin;
    int2 step;
    bool clamped;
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

// The first box's texel the second box reads at k: clamped to the line, or k itself. Unchecked,
// k lies inside.
int firstBoxTexel(FirstBox box, int k, bool checked)
{
    return checked && box.clamped ? clamp(k, 0, box.length - 1) : k;
}

Edge startEdge(FirstBox box, int k)
{
    Edge edge;
    edge.k = firstBoxTexel(box, k, true);
    edge.sum = 0;
    for (int i = edge.k - box.low; i <= edge.k + box.high; ++i) {
        edge.sum += readAt(box.origin + box.step * i, box.clamped, true);
    }
    return edge;
}

// To k, one texel past the edge's at most; a clamped edge stays at the line's ends. Unchecked, it
// moves every step: no comparison, and no masked branch for the software driver.
Edge advanceEdge(FirstBox box, Edge edge, int k, bool checked)
{
    int next = firstBoxTexel(box, k, checked);
    if (!checked || next != edge.k) {
        edge.sum += readAt(box.origin + box.step * (next + box.high), box.clamped, checked) -
                    readAt(box.origin + box.step * (next - 1 - box.low), box.clamped, checked);
        edge.k = next;
    }
    return edge;
}

// The second box's term at k: outside the first box's line there is nothing unless clamped.
// Unchecked, k lies inside it.
float4 edgeTerm(FirstBox box, Edge edge, int k, bool checked)
{
    return !checked || box.clamped || (k >= 0 && k < box.length) ? edge.sum : float4(0, 0, 0, 0);
}

// The second box's sum and the first box's at both of its edges.
struct Window {
    Edge leading;
    Edge trailing;
    float4 sum;
};

Window slideTwiceRun(FirstBox box, Window window, int first, int last, int low, int high, bool checked)
{
    for (int p = first; p < last; ++p) {
        window.leading = advanceEdge(box, window.leading, p + high, checked);
        window.sum += edgeTerm(box, window.leading, p + high, checked);
        int2 at = box.origin + box.step * p;
        destination[box.transposed ? at.yx : at] = window.sum * divide;
        window.trailing = advanceEdge(box, window.trailing, p - low, checked);
        window.sum -= edgeTerm(box, window.trailing, p - low, checked);
    }
    return window;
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
    // Output p moves the trailing edge to p - low, reading from the first box's texel p - low - 1
    // at its low end, and the leading edge to p + high, reading to p + high at its high end.
    Inside inside = insidePart(first, last, low + 1 + box.low, high + box.high, inputLength);
    Window window;
    // One texel before the first the loop asks for, so that every step moves the edges.
    window.leading = startEdge(box, first - low - 1);
    window.trailing = window.leading;
    window.sum = 0;
    for (int k = first - low; k < first + high; ++k) {
        window.leading = advanceEdge(box, window.leading, k, true);
        window.sum += edgeTerm(box, window.leading, k, true);
    }
    window = slideTwiceRun(box, window, first, inside.from, low, high, true);
    window = slideTwiceRun(box, window, inside.from, inside.to, low, high, false);
    slideTwiceRun(box, window, inside.to, last, low, high, true);
}

[numthreads(linesPerGroup, 1, 1)]
void expandHorizontal(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slide(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVertical(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, height);
    if (run.lineIndex < width) {
        slide(int2(run.lineIndex, 0), int2(0, 1), inputHeight, height, run.segment, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentHorizontal(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slide(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVertical(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, height);
    if (run.lineIndex < width) {
        slide(int2(run.lineIndex, 0), int2(0, 1), inputHeight, height, run.segment, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampHorizontal(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slide(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVertical(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, height);
    if (run.lineIndex < width) {
        slide(int2(run.lineIndex, 0), int2(0, 1), inputHeight, height, run.segment, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandHorizontalTwice(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slideTwice(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, true, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void expandVerticalTwice(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, height);
    if (run.lineIndex < width) {
        slideTwice(int2(run.lineIndex, 0), int2(0, 1), inputHeight, height, run.segment, true, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentHorizontalTwice(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slideTwice(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, false, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentVerticalTwice(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, height);
    if (run.lineIndex < width) {
        slideTwice(int2(run.lineIndex, 0), int2(0, 1), inputHeight, height, run.segment, false, false, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampHorizontalTwice(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slideTwice(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, false, true, false);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampVerticalTwice(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, height);
    if (run.lineIndex < width) {
        slideTwice(int2(run.lineIndex, 0), int2(0, 1), inputHeight, height, run.segment, false, true, false);
    }
}

// A row's thread reads its own row; down a column the software driver is far slower, so both axes
// run along rows: the first pass's rows come out as the second pass's input columns.
[numthreads(linesPerGroup, 1, 1)]
void expandRowsTransposed(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slideTwice(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, true, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void transparentRowsTransposed(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slideTwice(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, false, false, true);
    }
}

[numthreads(linesPerGroup, 1, 1)]
void clampRowsTransposed(uint3 group : SV_GroupID, uint3 lane : SV_GroupThreadID)
{
    Run run = runOf(group.x, lane.x, width);
    if (run.lineIndex < height) {
        slideTwice(int2(0, run.lineIndex), int2(1, 0), inputWidth, width, run.segment, false, true, true);
    }
}
