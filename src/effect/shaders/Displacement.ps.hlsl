// ディスプレイスメントマップ: each pixel reads the picture over an area that a map image pushes
// about. Red and green against half the alpha give the push (half grey moves nothing); the four
// map reads around the pixel span the area, which is averaged when it is wider than a pixel.
// entry: moveScale
// entry: rotation
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    float2 offset;
    float2 len;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
    int type;
    int unused;
    // The map's centre in its texture, which may hold only the part read here.
    float2 mapCentre;
};

// The pushes at the map point of q and one map texel right, down and diagonally.
void mapPushes(float2 q, out float2 d[4])
{
    float2 c = q + 0.5;
    float2 m = float2(c.y * angleS + c.x * angleC, c.y * angleC - c.x * angleS);
    float2 uv = (m - 0.5) * inverseMaskSize + mapCentre;
    uint w, h;
    texture1.GetDimensions(w, h);
    float2 texel = 1.0 / float2(w, h);
    float2 steps[4] = {float2(0, 0), float2(texel.x, 0), float2(0, texel.y), texel};
    for (int i = 0; i < 4; ++i) {
        float4 s = texture1.SampleLevel(sampler0, uv + steps[i], 0);
        d[i] = s.rg - s.a * 0.5;
    }
}

// One filtered read at the area's centre when it is smaller than 1.05 pixels on both axes,
// else an even grid of up to 16 x 16 reads over it.
float4 footprint(float2 lo, float2 hi)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    float2 size = float2(w, h);
    float2 extent = hi - lo;
    float2 magnitude = abs(extent);
    if (magnitude.x < 1.05 && magnitude.y < 1.05) {
        return texture0.SampleLevel(sampler0, (lo + hi) * 0.5 / size, 0);
    }
    int n = int(min(magnitude.x * 0.5 + 1.5, 16.0));
    int m = int(min(magnitude.y * 0.5 + 1.5, 16.0));
    float4 sum = 0;
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < n; ++i) {
            float2 at = lo + float2((i + 0.5) / n, (j + 0.5) / m) * extent;
            sum += texture0.SampleLevel(sampler0, at / size, 0);
        }
    }
    return sum / (n * m);
}

float4 moveScale(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float2 d[4];
    mapPushes(q, d);
    float2 lo = min(min(d[0], d[1]), min(d[2], d[3])) * len;
    float2 hi = max(max(d[0], d[1]), max(d[2], d[3])) * len;
    if (type == 1) {
        lo *= q;
        hi *= q;
    }
    return footprint(position.xy + lo, position.xy + hi);
}

float4 rotation(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float2 d[4];
    mapPushes(q, d);
    float2 corners[4] = {q, q + float2(1, 0), q + float2(0, 1), q + float2(1, 1)};
    float2 lo = float2(1e30, 1e30);
    float2 hi = float2(-1e30, -1e30);
    for (int i = 0; i < 4; ++i) {
        float s, c;
        sincos(d[i].x * len.x, s, c);
        float2 turned = float2(corners[i].x * c - corners[i].y * s, corners[i].x * s + corners[i].y * c);
        lo = min(lo, turned);
        hi = max(hi, turned);
    }
    return footprint(position.xy + lo - q - 0.5, position.xy + hi - q - 0.5);
}
