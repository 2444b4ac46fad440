// レンズブラー's gather as one convolution: FFT passes over a power-of-two grid (Fft.hlsli) instead
// of a tap per mask texel. The grid is an atlas of two planes side by side, red and green in the
// real and imaginary parts of the left one, blue and alpha in the right one; the figure's weights
// are real, so the two channels of a plane stay apart. Grid texel (x, y) holds the picture texel
// (x, y) + origin, transparent or clamped outside; the kernel holds mask texel (i, j) at
// (side - 1 - i, j), so that grid texel (k.x - origin.x + side - 1, k.y - 1 - origin.y) of the
// result, taken round the grid, is the gather's sum of picture texels (k.x + i, k.y - 1 - j).
// entry: kernelRows
// entry: kernelColumns
// entry: pictureRows
// entry: filterColumns
// entry: filterColumnsTogether
// entry: inverseRows
#include "Fft.hlsli"
#include "TexelLoad.hlsli"

[[spv::format_rg32f]] RWTexture2D<float2> grid : register(u0);
// The kernel's spectrum, for filterColumns.
Texture2D<float2> kernelSpectrum : register(t1);

cbuffer Constant : register(b0)
{
    int columns;
    int rows;
    int2 origin;
    // The mask's side.
    int side;
    // Picture texels outside are clamped to the edge instead of transparent.
    int clamped;
    // The grid rows that hold wanted sums: rowCount from rowStart, round the grid.
    int rowStart;
    int rowCount;
};

float4 pictureAt(int2 p)
{
    return clamped != 0 ? texture0.Load(int3(clampTexel(p), 0)) : loadTexel(p);
}

// The picture rows no grid row of a transparent margin reads.
bool emptyRow(int y)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    return clamped == 0 && (y < 0 || y >= int(h));
}

// One row of the kernel (texture0 is the mask): its weights, transformed.
[numthreads(threads, 1, 1)]
void kernelRows(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    int r = int(group.y);
    if (r >= side) {
        for (uint x = local.x; x < uint(columns); x += threads) {
            grid[uint2(x, r)] = float2(0, 0);
        }
        return;
    }
    for (uint x = local.x; x < uint(columns); x += threads) {
        int i = side - 1 - int(x);
        values[x] = float2(i >= 0 ? texture0.Load(int3(i, r, 0)).a : 0, 0);
    }
    forward(uint(columns), local.x);
    for (uint k = local.x; k < uint(columns); k += threads) {
        grid[uint2(k, r)] = values[k];
    }
}

[numthreads(threads, 1, 1)]
void kernelColumns(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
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

// One row of one plane (group.x): two channels of the picture, transformed.
[numthreads(threads, 1, 1)]
void pictureRows(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint left = group.x * uint(columns);
    int r = int(group.y);
    int y = r + origin.y;
    if (emptyRow(y)) {
        for (uint x = local.x; x < uint(columns); x += threads) {
            grid[uint2(left + x, r)] = float2(0, 0);
        }
        return;
    }
    for (uint x = local.x; x < uint(columns); x += threads) {
        float4 c = pictureAt(int2(int(x) + origin.x, y));
        values[x] = group.x == 0 ? c.rg : c.ba;
    }
    forward(uint(columns), local.x);
    for (uint k = local.x; k < uint(columns); k += threads) {
        grid[uint2(left + k, r)] = values[k];
    }
}

// One column of the atlas: transformed, times the kernel's spectrum, transformed back.
[numthreads(threads, 1, 1)]
void filterColumns(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint c = group.x;
    uint kc = c % uint(columns);
    for (uint y = local.x; y < uint(rows); y += threads) {
        values[y] = grid[uint2(c, y)];
    }
    forward(uint(rows), local.x);
    for (uint j = local.x; j < uint(rows); j += threads) {
        values[j] = times(values[j], kernelSpectrum.Load(int3(kc, j, 0)));
    }
    inverse(uint(rows), local.x);
    for (uint k = local.x; k < uint(rows); k += threads) {
        grid[uint2(c, k)] = values[k];
    }
}

// As filterColumns for columns of at most `together` texels: a thread a column, neighbouring
// columns side by side, so that the loads of a group's threads lie together and a launch serves
// threads columns.
[numthreads(threads, 1, 1)]
void filterColumnsTogether(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint n = uint(rows);
    uint c = group.x * threads + local.x;
    uint kc = c % uint(columns);
    uint base = local.x * n;
    for (uint y = 0; y < n; ++y) {
        values[base + y] = grid[uint2(c, y)];
    }
    forwardAlone(n, base);
    for (uint j = 0; j < n; ++j) {
        values[base + j] = times(values[base + j], kernelSpectrum.Load(int3(kc, j, 0)));
    }
    inverseAlone(n, base);
    for (uint k = 0; k < n; ++k) {
        grid[uint2(c, k)] = values[base + k];
    }
}

// One row of one plane (group.x), transformed back; rows that hold no wanted sum are left.
[numthreads(threads, 1, 1)]
void inverseRows(uint3 group : SV_GroupID, uint3 local : SV_GroupThreadID)
{
    uint left = group.x * uint(columns);
    uint r = group.y;
    if (((r - uint(rowStart)) & uint(rows - 1)) >= uint(rowCount)) {
        return;
    }
    for (uint i = local.x; i < uint(columns); i += threads) {
        values[i] = grid[uint2(left + i, r)];
    }
    inverse(uint(columns), local.x);
    for (uint x = local.x; x < uint(columns); x += threads) {
        grid[uint2(left + x, r)] = values[x];
    }
}
