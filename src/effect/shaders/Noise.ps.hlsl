// ノイズ: a noise pattern written as alpha (colour 0), which the blend applies to the image. Each
// type has its own entry: the software driver runs every side of a branch on a constant, so one
// shader for all types computed the octaves five times a pixel.
// entry: type1
// entry: type2
// entry: type3
// entry: type4
// entry: type5
// entry: type6
Texture2D table : register(t0);
Texture2D sliceTable : register(t1);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    float3 octaveStep;
    // The entry is the type; the block keeps its place.
    int type;
    float2 offset;
    float2 cycle;
    float accelerate;
    float level;
    float limit;
    float limitRatio;
};

static const float pi = 3.14159265;

float lattice(int3 i, int dx, int dy)
{
    int2 p = int2(((i.x + 79 * i.z) & 255) + dx, ((i.y + 79 * i.z) & 255) + dy) & 255;
    return table.Load(int3(p, 0)).r;
}

// Value noise over the 256 x 256 table, the corners blended with a cosine weight per axis.
float valueNoise(float3 q)
{
    float3 cell = floor(q);
    int3 i = int3(cell);
    float3 w = (1 - cos((q - cell) * pi)) * 0.5;
    float slice[2];
    for (int k = 0; k < 2; ++k) {
        int3 c = int3(i.x, i.y, i.z + k);
        float top = lerp(lattice(c, 0, 0), lattice(c, 1, 0), w.x);
        float bottom = lerp(lattice(c, 0, 1), lattice(c, 1, 1), w.x);
        slice[k] = lerp(top, bottom, w.y);
    }
    return lerp(slice[0], slice[1], w.z);
}

// Six octaves, the finest first; each later one counts twice the one before.
float octaves(float3 q, bool absolute)
{
    float n = 0;
    for (int o = 0; o < 6; ++o) {
        float value = valueNoise(q);
        n = n * 0.5 + (absolute ? abs(value) : value);
        q = q * 0.5 + octaveStep;
    }
    return n;
}

float4 noisePattern(float4 position, const int kind)
{
    float2 p = floor(position.xy) * cycle + offset;
    float3 q = float3(p, accelerate);
    float v = 0;
    if (kind == 0) {
        v = saturate((octaves(q, false) + 0.5 - limit) * limitRatio);
    } else if (kind == 1) {
        v = saturate((1 - 2 * octaves(q, true) - limit) * limitRatio);
    } else if (kind == 2) {
        v = saturate((2 * octaves(q, true) - limit) * limitRatio);
    } else if (kind == 3) {
        float z = accelerate * 10;
        float k = floor(z);
        float a = sliceTable.SampleLevel(sampler0, (p + 79 * k + 0.5) / 256, 0).r;
        float b = sliceTable.SampleLevel(sampler0, (p + 79 * (k + 1) + 0.5) / 256, 0).r;
        v = saturate(a + (b - a) * (z - k) - limit);
    } else if (kind == 4) {
        float n = octaves(q, true);
        v = saturate((sin(((0.5 - n) + p.x / 256) * 12.566371) * 0.5 + 0.5 - limit) * limitRatio);
    } else if (kind == 5) {
        float n = octaves(q, false);
        v = saturate((sin(sin(n * 25.1327419) * 6.28318548) * 0.5 + 0.5 - limit) * limitRatio);
    }
    float alpha = level <= 1 ? 1 + (v - 1) * level : (2 - level) * v;
    return float4(0, 0, 0, alpha);
}

// One entry a type, each with its type fixed.
#define NOISE_ENTRY(name, kind)                                                                   \
    float4 name(float4 position : SV_Position) : SV_Target                                         \
    {                                                                                              \
        return noisePattern(position, kind);                                                       \
    }

NOISE_ENTRY(type1, 0)
NOISE_ENTRY(type2, 1)
NOISE_ENTRY(type3, 2)
NOISE_ENTRY(type4, 3)
NOISE_ENTRY(type5, 4)
NOISE_ENTRY(type6, 5)
