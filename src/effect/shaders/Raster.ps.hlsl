// ラスター: each row (column) shifted along a wave; the span between the shifts of the rows
// above and below is averaged, so that steep parts of the wave do not tear.
// entry: horizontal
// entry: vertical
// entry: horizontalRandom
// entry: verticalRandom
#include "TexelLoad.hlsli"

// The random amplitudes, one value per texel in the first channel.
Texture2D texture1 : register(t1);
// The picture's running sums along its lines (RasterSums.cs.hlsl).
Texture2D<float4> lineSums : register(t2);

cbuffer constant0 : register(b0)
{
    int type;
    float length;
    float cycle;
    float PI2divideRange;
    float divideRange;
    // Spans of this many texels and more are read from the running sums.
    int sumsFrom;
};

float randomTexel(int x, int y)
{
    uint w, h;
    texture1.GetDimensions(w, h);
    if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) {
        return 0;
    }
    return texture1.Load(int3(x, y, 0)).r;
}

float plainWave(float t)
{
    return sin((t + cycle) * PI2divideRange);
}

// Nine sinusoids: three speeds of the phase, each at one, two and four times the frequency,
// every one with an amplitude of its own from the random texture.
float randomWave(float t)
{
    static const float speeds[3] = {1.0, 0.5, 0.25};
    static const float factors[3] = {1.0, 2.0, 4.0};
    static const float weights[3][3] = {{16.0, 8.0, 4.0}, {8.0, 4.0, 2.0}, {4.0, 2.0, 1.0}};
    float sum = 0;
    for (int c = 0; c < 3; ++c) {
        float x = t + cycle * speeds[c];
        for (int f = 0; f < 3; ++f) {
            float phase = x * factors[f];
            int m = int(phase * divideRange) + 1 + f + 6 * c;
            int i = m % 256;
            float a = c == 0 ? randomTexel(i, 1 + f) : c == 1 ? randomTexel(7 + f, i) : randomTexel(i, i);
            sum += sin(phase * PI2divideRange) * a * weights[f][c] / 49.0;
        }
    }
    return sum;
}

// The sum of p's line from its start through texel i (along the line) of the picture.
float4 sumThrough(int2 p, int2 along, int i)
{
    uint w, h;
    lineSums.GetDimensions(w, h);
    int2 size = int2(w, h);
    int2 across = int2(1, 1) - along;
    int lineIndex = dot(p, across);
    if (i < 0 || lineIndex < 0 || lineIndex >= dot(size, across)) {
        return float4(0, 0, 0, 0);
    }
    int2 q = along * min(i, dot(size, along) - 1) + across * lineIndex;
    return lineSums.Load(int3(q, 0));
}

// The mean of the line's texels between the shifts of the neighbouring lines.
float4 span(int2 p, int2 along, float s1, float s2)
{
    int reach = int(length);
    int a = -reach + int(min(s1, s2) * length + 0.5);
    int b = -reach + int(max(s1, s2) * length + 0.5);
    if (b - a + 1 >= sumsFrom) {
        int at = dot(p, along);
        return (sumThrough(p, along, at + b) - sumThrough(p, along, at + a - 1)) / (b - a + 1);
    }
    float4 sum = 0;
    for (int i = a; i <= b; ++i) {
        sum += loadTexel(p + along * i);
    }
    return sum / (b - a + 1);
}

float4 horizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return span(p, int2(1, 0), plainWave(p.y - 1), plainWave(p.y + 1));
}

float4 vertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return span(p, int2(0, 1), plainWave(p.x - 1), plainWave(p.x + 1));
}

float4 horizontalRandom(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return span(p, int2(1, 0), randomWave(p.y - 1), randomWave(p.y + 1));
}

float4 verticalRandom(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return span(p, int2(0, 1), randomWave(p.x - 1), randomWave(p.x + 1));
}
