// entry: waveform
// entry: spectrum
// entry: mirroredSpectrum
// One row of float values (samples or band levels) drawn as a picture of cells with gaps.
Texture2D<float> texture0 : register(t0);

cbuffer constant0 : register(b0)
{
    float4 color;
    int2 size;
    int2 res;
    float2 pad;
    float vol;
};

// Texels outside the row read 0.
float valueAt(int i)
{
    uint width;
    uint height;
    texture0.GetDimensions(width, height);
    return i >= 0 && i < int(width) ? texture0.Load(int3(i, 0, 0)) : 0.0;
}

// The place of the pixel among the cells; the gaps between cells stay transparent.
bool inGap(float2 cell)
{
    float2 away = abs(frac(cell) - 0.5);
    return away.x > pad.x || away.y > pad.y;
}

float2 cellOf(float2 position)
{
    return position * float2(res) / float2(size);
}

int levelOf(int i)
{
    return int(trunc((valueAt(i) * vol + 0.5) * float(res.y)));
}

bool within(int j, int low, int high)
{
    return j >= low && j <= high;
}

// Neighbouring levels one apart would give 0 / 0: that side adds nothing.
float ratio(int numerator, int denominator)
{
    return denominator != 0 ? float(numerator) / float(denominator) : 0.0;
}

// How much of the segment from level `from` towards level `to` reaches row j.
float partialFrom(int j, int from, int to)
{
    if (within(j, from, to + 1)) {
        return ratio(j - from, to + 1 - from);
    }
    if (within(j, to, from + 1)) {
        return ratio(j - from - 1, to - from - 1);
    }
    return 0.0;
}

float4 waveform(float4 position : SV_Position) : SV_Target
{
    float2 cell = cellOf(position.xy);
    if (inGap(cell)) {
        return float4(0, 0, 0, 0);
    }
    int i = int(trunc(cell.x));
    int j = int(trunc(cell.y));
    int before = levelOf(i - 1);
    int here = levelOf(i);
    int next = levelOf(i + 1);
    int after = levelOf(i + 2);
    if (within(j, here, next + 1) || within(j, next, here + 1)) {
        return color;
    }
    float f = partialFrom(j, before, here) + partialFrom(j, after, next);
    return saturate(f) * color;
}

float4 spectrum(float4 position : SV_Position) : SV_Target
{
    float2 cell = cellOf(position.xy);
    if (inGap(cell)) {
        return float4(0, 0, 0, 0);
    }
    int i = int(trunc(cell.x));
    int row = int(trunc((float(size.y) - position.y) * float(res.y) / float(size.y)));
    int bar = int(trunc(float(res.y) * valueAt(i) * vol));
    return row < bar ? color : float4(0, 0, 0, 0);
}

float4 mirroredSpectrum(float4 position : SV_Position) : SV_Target
{
    float2 cell = cellOf(position.xy);
    if (inGap(cell)) {
        return float4(0, 0, 0, 0);
    }
    int i = int(trunc(cell.x));
    int row = int(trunc(abs(float(size.y) - 2.0 * position.y) * float(res.y) / float(size.y)));
    int bar = int(trunc(float(res.y) * valueAt(i) * vol));
    return row <= bar ? color : float4(0, 0, 0, 0);
}
