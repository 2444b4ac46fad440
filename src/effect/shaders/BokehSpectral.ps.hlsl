// レンズブラー from its convolution's atlas (BokehSpectrum.cs.hlsl): each output pixel is the
// gather's sum at its place in the atlas, divided by the sum of the mask's weights (the kernel
// spectrum's first texel, times the grid's size the inverse transforms leave out). whole serves
// pixels whose centres land on whole sums; between reads between sums linearly, as the shrunk
// picture's sampler would (the software driver runs both sides of a branch, so the four reads of
// between would cost every pixel).
// entry: whole
// entry: between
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

float4 between(float4 position : SV_Position) : SV_Target
{
    float2 s = position.xy * scale + bias;
    float2 k = floor(s);
    float2 f = s - k;
    int2 i = int2(k);
    if (i.y < ownedRows.x || i.y > ownedRows.y) {
        discard;
    }
    float4 top = lerp(sumAt(i), sumAt(i + int2(1, 0)), f.x);
    float4 bottom = lerp(sumAt(i + int2(0, 1)), sumAt(i + int2(1, 1)), f.x);
    return normalized(lerp(top, bottom, f.y));
}
