// レンズブラー from its convolution's atlas (BokehSpectrum.cs.hlsl): each output pixel is the
// gather's sum at its place in the atlas, read between texels linearly as the shrunk picture's
// sampler would, divided by the sum of the mask's weights (the kernel spectrum's first texel, times
// the grid's size the inverse transforms leave out).
Texture2D<float2> atlas : register(t0);
Texture2D<float2> kernelSpectrum : register(t1);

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
    int2 unused;
};

float4 sumAt(int2 k)
{
    int2 g = (k + shift) & (gridSize - 1);
    return float4(atlas.Load(int3(g, 0)), atlas.Load(int3(g.x + gridSize.x, g.y, 0)));
}

float4 main(float4 position : SV_Position) : SV_Target
{
    float weights = kernelSpectrum.Load(int3(0, 0, 0)).x * float(gridSize.x) * float(gridSize.y);
    if (!(weights > 0)) {
        return float4(0, 0, 0, 0);
    }
    float2 s = position.xy * scale + bias;
    float2 k = floor(s);
    float2 f = s - k;
    int2 i = int2(k);
    if (i.y < ownedRows.x || i.y > ownedRows.y) {
        discard;
    }
    float4 sum = sumAt(i);
    if (any(f != 0)) {
        float4 top = lerp(sum, sumAt(i + int2(1, 0)), f.x);
        float4 bottom = lerp(sumAt(i + int2(0, 1)), sumAt(i + int2(1, 1)), f.x);
        sum = lerp(top, bottom, f.y);
    }
    // The transforms leave a rounding noise around zero where nothing arrives.
    return max(sum / weights, 0);
}
