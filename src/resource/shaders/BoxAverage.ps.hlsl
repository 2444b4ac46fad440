// Shrinking and resizing by averaging boxes of source texels.
// entry: horizontalShrink
// entry: verticalShrink
// entry: resize
// entry: resizeSingle
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);

// {step (int), offset (int)} for the shrinks, {inverseRatio (float2), shift (float2)} for the resize:
// the shift is the output's texels cut off before its first, when it is a part of the whole.
cbuffer Constant : register(b0)
{
    float4 raw;
};

float4 horizontalShrink(float4 position : SV_Position) : SV_Target
{
    int step = asint(raw.x);
    int offset = asint(raw.y);
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy);
    float4 sum = 0;
    for (int i = 0; i < step; ++i) {
        int x = clamp(p.x * step + offset + i, 0, int(width) - 1);
        sum += texture0.Load(int3(x, p.y, 0));
    }
    return step > 0 ? sum / step : float4(0, 0, 0, 0);
}

float4 verticalShrink(float4 position : SV_Position) : SV_Target
{
    int step = asint(raw.x);
    int offset = asint(raw.y);
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy);
    float4 sum = 0;
    for (int i = 0; i < step; ++i) {
        int y = clamp(p.y * step + offset + i, 0, int(height) - 1);
        sum += texture0.Load(int3(p.x, y, 0));
    }
    return step > 0 ? sum / step : float4(0, 0, 0, 0);
}

// The source position of the pixel's centre, in texture coordinates.
float2 resizeSource(float4 position)
{
    uint width, height;
    texture0.GetDimensions(width, height);
    return (position.xy + raw.zw) * raw.xy / float2(width, height);
}

// Up to 16 x 16 samples spread evenly over the source footprint of the pixel.
float4 resize(float4 position : SV_Position) : SV_Target
{
    float2 inverseRatio = raw.xy;
    uint width, height;
    texture0.GetDimensions(width, height);
    float2 size = float2(width, height);
    float2 u = resizeSource(position);
    float2 magnitude = abs(inverseRatio);
    if (magnitude.x < 1.05 && magnitude.y < 1.05) {
        return texture0.SampleLevel(sampler0, u, 0);
    }
    int n = int(min(16.0, magnitude.x * 0.5 + 1.5));
    int m = int(min(16.0, magnitude.y * 0.5 + 1.5));
    float2 footprint = inverseRatio / size;
    float4 sum = 0;
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < n; ++i) {
            float2 at = u + (float2((i + 0.5) / n, (j + 0.5) / m) - 0.5) * footprint;
            sum += texture0.SampleLevel(sampler0, at, 0);
        }
    }
    return sum / (n * m);
}

// resize where the footprint is under 1.05 texels on both axes: the software driver runs both
// sides of a branch for every pixel, so a footprint the whole draw shares gets its own entry.
float4 resizeSingle(float4 position : SV_Position) : SV_Target
{
    return texture0.SampleLevel(sampler0, resizeSource(position), 0);
}
