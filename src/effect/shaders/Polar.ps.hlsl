// 極座標変換: the picture wrapped around the centre of a square canvas; its width runs round
// the circle and its height outward. Near the centre a pixel covers much of the picture's
// width, so two rows of samples across that footprint are averaged (averaged); the filter draws
// the rest of the canvas, where every footprint is under 1.05 texels, with one sample each.
// entry: averaged
// entry: oneSample
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    float rsize;
    float offset;
    float pix;
    float pia;
    float pio;
    float kx;
    float ky;
};

// Where the target's first pixel lies on the square canvas: a target may hold only the part of it
// that the frame shows.
cbuffer part : register(b1)
{
    float2 origin;
    float2 unused;
};

float2 pictureSize()
{
    uint w, h;
    texture0.GetDimensions(w, h);
    return float2(w, h);
}

// The source column of the pixel at distance r from the centre along d.
float sourceX(float2 d, float r, float2 size)
{
    float angle = atan2(d.y, d.x);
    float u = (pix + pia * (rsize - r) - angle) * kx;
    return u - floor(u / size.x) * size.x;
}

float4 averaged(float4 position : SV_Position) : SV_Target
{
    float2 size = pictureSize();
    float2 d = position.xy + origin - rsize;
    float r = length(d);
    float v = r * ky - offset;
    // Beyond the picture's height (the corners, the hole of the centre width) every read lands on the
    // transparent border.
    if (v >= size.y + 1 || v <= -1) {
        return float4(0, 0, 0, 0);
    }
    float u = sourceX(d, r, size);
    float footprint = kx / max(r, 1.0) * 1.41421354 + pio;
    // Under 1.05 texels one sample at (u, v); else n steps across the footprint, a sample in each
    // of two rows a step. One loop for both, a sample an iteration: the software driver runs every
    // side of a branch for every pixel, and most pixels take the one sample.
    bool single = footprint < 1.05;
    int n = int(min(footprint * 0.5 + 1.5, 16.0));
    int count = single ? 1 : 2 * n;
    float4 sum = 0;
    for (int k = 0; k < count; ++k) {
        float x = single ? u : u + (((k >> 1) + 0.5) / n - 0.5) * footprint;
        float y = single ? v : v + ((k & 1) != 0 ? 0.25 : -0.25);
        sum += texture0.SampleLevel(sampler0, float2(x, y) / size, 0);
    }
    return sum / count;
}

// No test for the rows beyond the picture's height: the sampler reads them as transparent, and
// the software driver would run the test's both sides anyway.
float4 oneSample(float4 position : SV_Position) : SV_Target
{
    float2 size = pictureSize();
    float2 d = position.xy + origin - rsize;
    float r = length(d);
    float v = r * ky - offset;
    return texture0.SampleLevel(sampler0, float2(sourceX(d, r, size), v) / size, 0);
}
