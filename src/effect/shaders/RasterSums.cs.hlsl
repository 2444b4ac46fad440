// ラスター's running sums along the picture's lines (rows, or columns for the vertical wave), so
// that a long span of a line costs the difference of two sums instead of a read per texel.
// entry: lineSums
Texture2D texture0 : register(t0);
[[spv::format_rgba32f]] RWTexture2D<float4> sums : register(u0);

cbuffer Constant : register(b0)
{
    int columns;
    int3 unused;
};

static const uint sumThreads = 8;
groupshared float4 runTotals[sumThreads];

uint2 linePoint(uint lineIndex, uint i)
{
    return columns != 0 ? uint2(lineIndex, i) : uint2(i, lineIndex);
}

// One line (group.x): each thread sums a run of it, then adds the totals of the runs before.
[numthreads(sumThreads, 1, 1)]
void lineSums(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    uint length = columns != 0 ? h : w;
    uint run = (length + sumThreads - 1) / sumThreads;
    uint begin = min(local.x * run, length);
    uint end = min(begin + run, length);
    float4 sum = 0;
    for (uint i = begin; i < end; ++i) {
        uint2 p = linePoint(group.x, i);
        sum += texture0.Load(int3(p, 0));
        sums[p] = sum;
    }
    runTotals[local.x] = sum;
    GroupMemoryBarrierWithGroupSync();
    float4 before = 0;
    for (uint t = 0; t < local.x; ++t) {
        before += runTotals[t];
    }
    for (uint j = begin; j < end; ++j) {
        uint2 p = linePoint(group.x, j);
        sums[p] += before;
    }
}
