// One-pixel puts and copies for the script pixel functions: one thread, one pixel per dispatch.
// entry: putPixel
// entry: copyPixel
// entry: copyPixelBetween
[[spv::format_rgba16f]] RWTexture2D<float4> dst : register(u0);
[[spv::format_rgba16f]] RWTexture2D<float4> src : register(u1);

// {color (float4), pos (int2), blend} or {dstPos (int2), srcPos (int2), blend}.
cbuffer Constant : register(b0)
{
    float4 raw;
    int2 pos;
    int putBlend;
};

float4 blendPixel(float4 color, float4 d, int blend)
{
    float4 s;
    switch (blend) {
    case 0:
        return color + d * (1 - color.a);
    case 1:
        s = float4(d.rgb * color.a + color.rgb, color.a);
        return s + d * (1 - color.a);
    case 2:
        s = float4(d.rgb * color.a - color.rgb, color.a);
        return s + d * (1 - color.a);
    case 3:
        s = float4(d.rgb * color.rgb, color.a);
        return s + d * (1 - color.a);
    }
    return color;
}

[numthreads(1, 1, 1)]
void putPixel()
{
    dst[pos] = putBlend < 0 ? raw : blendPixel(raw, dst[pos], putBlend);
}

[numthreads(1, 1, 1)]
void copyPixel()
{
    int2 dstPos = asint(raw.xy);
    int2 srcPos = asint(raw.zw);
    int blend = pos.x;
    float4 color = dst[srcPos];
    dst[dstPos] = blend < 0 ? color : blendPixel(color, dst[dstPos], blend);
}

[numthreads(1, 1, 1)]
void copyPixelBetween()
{
    int2 dstPos = asint(raw.xy);
    int2 srcPos = asint(raw.zw);
    int blend = pos.x;
    float4 color = src[srcPos];
    dst[dstPos] = blend < 0 ? color : blendPixel(color, dst[dstPos], blend);
}
