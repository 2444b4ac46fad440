// レンズブラー from its convolution's atlas (BokehSpectrum.cs.hlsl): each output pixel is the
// gather's sum at its place in the atlas, divided by the sum of the mask's weights (the kernel
// spectrum's first texel, times the grid's size the inverse transforms leave out). whole serves
// pixels whose centres land on whole sums. Pixels between sums (a shrunk picture's) read them
// linearly, as the shrunk picture's sampler would: sums lays the sums they read out of the atlas,
// plane beside plane, so that between reads each plane with one linear sample (the software
// driver runs both sides of a branch and samples far faster than it loads four texels and
// blends them).
// entry: whole
// entry: sums
// entry: between
Texture2D<float2> atlas : register(t0);
Texture2D<float2> kernelSpectrum : register(t1);
SamplerState sampler0 : register(s0);

cbuffer Constant : register(b0)
{
    // The sums' index k + f of pixel centre p: p · scale + bias.
    float2 scale;
    float2 bias;
    int2 gridSize;
    // Atlas texel of sum k: k + shift, round the grid.
    int2 shift;
    // The rows of sums this atlas holds for its pixels (a band of them): other pixels are
    // drawn from another band's atlas.
    int2 ownedRows;
    // The sums laid out: sumsSize from sumsFirst, red and green from texel 0, blue and alpha from
    // texel sumsSize.x + 1 (a transparent column between).
    int2 sumsFirst;
    int2 sumsSize;
    int2 unused;
};

float4 sumAt(int2 k)
{
    int2 g = (k + shift) & (gridSize - 1);
    return float4(atlas.Load(int3(g, 0)), atlas.Load(int3(g.x + gridSize.x, g.y, 0)));
}

float4 normalized(float4 sum)
{
    float weights = kernelSpectrum.Load(int3(0, 0, 0)).x * float(gridSize.x) * float(gridSize.y);
    if (!(weights > 0)) {
        return float4(0, 0, 0, 0);
    }
    // The transforms leave a rounding noise around zero where nothing arrives.
    return max(sum / weights, 0);
}

float4 whole(float4 position : SV_Position) : SV_Target
{
    int2 i = int2(floor(position.xy * scale + bias));
    if (i.y < ownedRows.x || i.y > ownedRows.y) {
        discard;
    }
    return normalized(sumAt(i));
}

float4 sums(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    bool blueAlpha = p.x > sumsSize.x;
    float4 sum = normalized(sumAt(int2(blueAlpha ? p.x - sumsSize.x - 1 : p.x, p.y) + sumsFirst));
    if (p.x == sumsSize.x) {
        return float4(0, 0, 0, 0);
    }
    return float4(blueAlpha ? sum.ba : sum.rg, 0, 0);
}

float4 between(float4 position : SV_Position) : SV_Target
{
    float2 s = position.xy * scale + bias;
    int row = int(floor(s.y));
    if (row < ownedRows.x || row > ownedRows.y) {
        discard;
    }
    float2 texel = s - float2(sumsFirst) + 0.5;
    float2 size = float2(2 * sumsSize.x + 1, sumsSize.y);
    // t0 holds the laid-out sums here.
    float2 redGreen = atlas.Sample(sampler0, texel / size);
    float2 blueAlpha = atlas.Sample(sampler0, (texel + float2(sumsSize.x + 1, 0)) / size);
    return float4(redGreen, blueAlpha);
}
