// 縁取り's alpha sum for larger sizes as one convolution: a radix-2 FFT per line in group-shared
// memory over a power-of-two grid. The picture's top span is the real part and its bottom span the
// imaginary part; the kernel is real, so the two sums stay apart (transforms in Fft.hlsli).
// entry: forwardRows
// entry: filterColumns
// entry: inverseRows
// entry: forwardColumns
// entry: filterPhases
#include "Fft.hlsli"
#include "TexelLoad.hlsli"

[[spv::format_rg32f]] RWTexture2D<float2> grid : register(u0);

cbuffer Constant : register(b0)
{
    // The picture and how far it sits from the grid's corner.
    int width;
    int height;
    int range;
    // First picture row of the bottom span.
    int split;
    int columns;
    int rows;
    // Planes across the atlas of phase sums (1 for one kernel).
    int phasesX;
};

// The picture's whole spectrum, for the phase kernels.
Texture2D<float2> pictureSpectrum : register(t1);

float alphaAt(int x, int y, int lastRow)
{
    return y < lastRow ? loadTexel(int2(x, y)).a : 0;
}

[numthreads(threads, 1, 1)]
void forwardRows(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    int r = int(group.y);
    int y = r - range;
    bool empty = y < 0 || y >= split;
    if (empty) {
        for (uint x = local.x; x < uint(columns); x += threads) {
            grid[uint2(x, r)] = float2(0, 0);
        }
        return;
    }
    for (uint x = local.x; x < uint(columns); x += threads) {
        int px = int(x) - range;
        values[x] = float2(alphaAt(px, y, split), alphaAt(px, y + split, height));
    }
    forward(uint(columns), local.x);
    for (uint i = local.x; i < uint(columns); i += threads) {
        grid[uint2(i, r)] = values[i];
    }
}

[numthreads(threads, 1, 1)]
void filterColumns(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint c = group.x;
    for (uint y = local.x; y < uint(rows); y += threads) {
        values[y] = grid[uint2(c, y)];
    }
    forward(uint(rows), local.x);
    for (uint j = local.x; j < uint(rows); j += threads) {
        values[j] *= texture0.Load(int3(c, j, 0)).r;
    }
    inverse(uint(rows), local.x);
    for (uint k = local.x; k < uint(rows); k += threads) {
        grid[uint2(c, k)] = values[k];
    }
}

// One row of one plane: group.x is the plane's place across the atlas, group.y the atlas row.
[numthreads(threads, 1, 1)]
void inverseRows(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint r = group.y;
    uint left = group.x * uint(columns);
    for (uint i = local.x; i < uint(columns); i += threads) {
        values[i] = grid[uint2(left + i, r)];
    }
    inverse(uint(columns), local.x);
    for (uint x = local.x; x < uint(columns); x += threads) {
        grid[uint2(left + x, r)] = values[x];
    }
}

[numthreads(threads, 1, 1)]
void forwardColumns(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint c = group.x;
    for (uint y = local.x; y < uint(rows); y += threads) {
        values[y] = grid[uint2(c, y)];
    }
    forward(uint(rows), local.x);
    for (uint j = local.x; j < uint(rows); j += threads) {
        grid[uint2(c, j)] = values[j];
    }
}

// One column of one plane (group.y the plane): the picture's spectrum times the plane's kernel
// spectrum, the column transformed back into the atlas.
[numthreads(threads, 1, 1)]
void filterPhases(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint c = group.x;
    uint2 corner = uint2(group.y % uint(phasesX), group.y / uint(phasesX)) * uint2(columns, rows);
    for (uint j = local.x; j < uint(rows); j += threads) {
        values[j] = times(pictureSpectrum.Load(int3(c, j, 0)), texture0.Load(int3(corner + uint2(c, j), 0)).xy);
    }
    inverse(uint(rows), local.x);
    for (uint k = local.x; k < uint(rows); k += threads) {
        grid[corner + uint2(c, k)] = values[k];
    }
}
